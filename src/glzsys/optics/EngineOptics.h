#pragma once
// Connects the optical calculation to the calculation engine: before the angle loop of a
// glazing system the optics view is pointed at the engine's current record, its layer records
// and the slot's spectral block (the normal-incidence spectra saved); before each angle the
// layers get their data at that angle; each angle runs RunOpticalCalcs. Model building's
// optics-cache requests create the cache entry.

// Registers the above with the engine (SetEngineOptics, SetOpticsCacheEntryCreator).
void RegisterEngineOptics();
