#pragma once
// What the glazing-system calculation offers lower code: the glass library's one-layer optical
// run, the optical calculation of every angle and of BSDF paths, the edge correlations read at
// each database open, and the glazing-system values, edge U-factors and dew point the frame
// and divider records ask for.
void RegisterGlzSysServices();
