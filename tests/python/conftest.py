import _pelto_cpp  # noqa: F401  (fail early and clearly if the module is not installed)
