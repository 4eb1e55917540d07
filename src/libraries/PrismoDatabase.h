#pragma once
// A new, empty optical-data database in the layout of the PRISMO database, as far as this
// program reads it: the lookup tables of the glazing-properties query, GlazingProperties with
// its hidden flag, SpectralData, Chromogenics and the saved query qryF5_GlazingProperties
// (which every open of a PRISMO database rewrites to the form the program reads). The lookup
// tables start with row 1 ("Unknown"), and GlazingTypes with the ten standard types.
#include <filesystem>

// Refused (fenrik::dao::DaoException) when the file exists.
void CreatePrismoDatabase(const std::filesystem::path& file);
