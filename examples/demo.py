"""Build columns from Python values and show what they hold."""
import _pelto_cpp as pelto

prices = pelto.Column("price", pelto.FLOAT64)
for value in (9.5, None, 12.25, 3):
    prices.push_back(value)
print("price:", prices.to_python_list(), "nulls:", prices.get_null_mask())
