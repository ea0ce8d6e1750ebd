// Schemas own their strings and children in one private block, freed by the release callback.
#include "interop/schema_export.h"

#include <memory>

namespace pelto {

namespace {

// Builds a struct schema with one nullable child per field. Each ArrowSchema points into a
// heap-allocated SchemaData held in private_data, and release_schema deletes that block, which
// releases the children still in place.
struct SchemaData {
  SchemaData() = default;
  SchemaData(const SchemaData&) = delete;
  SchemaData& operator=(const SchemaData&) = delete;
  // Children a consumer moved out have release set to null and are theirs to free.
  ~SchemaData() {
    for (ArrowSchema& child : children) {
      if (child.release != nullptr) child.release(&child);
    }
  }

  std::string format;
  std::string name;
  std::vector<ArrowSchema> children;
  std::vector<ArrowSchema*> child_pointers;
};

void release_schema(ArrowSchema* schema) {
  std::unique_ptr<SchemaData> data(static_cast<SchemaData*>(schema->private_data));
  schema->release = nullptr;
}

// The strings are read through pointers into `data`, so it must be filled before this call and
// left unchanged after it.
void fill_schema(std::unique_ptr<SchemaData> data, std::int64_t flags, ArrowSchema* out) {
  out->format = data->format.c_str();
  out->name = data->name.c_str();
  out->metadata = nullptr;
  out->flags = flags;
  out->n_children = static_cast<std::int64_t>(data->children.size());
  out->children = data->child_pointers.empty() ? nullptr : data->child_pointers.data();
  out->dictionary = nullptr;
  out->release = &release_schema;
  out->private_data = data.release();
}

}  // namespace

void export_struct_schema(const std::vector<ArrowField>& fields, ArrowSchema* out) {
  auto data = std::make_unique<SchemaData>();
  data->format = "+s";
  // Sized up front because child_pointers holds addresses of its elements, which growth would
  // invalidate. Zeroed children have a null release, so the destructor skips those not yet filled
  // if an allocation throws.
  data->children.resize(fields.size(), ArrowSchema{});
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto child = std::make_unique<SchemaData>();
    child->format = fields[i].format;
    child->name = fields[i].name;
    fill_schema(std::move(child), ARROW_FLAG_NULLABLE, &data->children[i]);
    data->child_pointers.push_back(&data->children[i]);
  }
  fill_schema(std::move(data), 0, out);
}

}  // namespace pelto
