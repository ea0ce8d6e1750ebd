"""Build a frame from Python lists and show what it holds."""
import _pelto_cpp as pelto

frame = pelto.Frame.from_dict(
    {"city": ["Oulu", "Turku", None], "population": [210_000, 200_000, None], "coastal": [True, True, False]}
)
print("shape:", frame.shape())
dtypes = frame.dtypes()
for name in frame.column_names():
    print(f"  {name}: {dtypes[name]}")
population = frame.column_by_name("population")
print("population as NumPy:", population.to_numpy_int())
print("population null mask:", population.get_null_mask())
