// placeholder translation unit until the core lands
