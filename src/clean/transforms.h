// The seven cleaning transforms: each takes a frame and returns a new one, never changing
// its input; an error leaves no partial result.
#pragma once

#include "clean/cast_types.h"
#include "clean/drop_duplicates.h"
#include "clean/drop_nulls.h"
#include "clean/fill_nulls.h"
#include "clean/rename_columns.h"
#include "clean/text_rewrite.h"
