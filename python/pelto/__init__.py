"""pelto: clean messy CSV files fast.

The frames, the reader and the seven transforms live in the native module `_pelto_cpp`; this
package adds what users need around them.
"""
from pelto.preview import Preview, preview

__all__ = ["Preview", "preview"]
