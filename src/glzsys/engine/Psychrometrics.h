#pragma once
// Dew point of moist air for the condensation checks. The module works internally in
// inch-pound units (degrees F, inches of mercury) on a tabulated saturation curve.

// Saturation vapour pressure (inches of mercury) at t degrees F, linear between the table's
// points every 4 degrees F from -100 to 200; at and above 200 the value at 200, below -100 the
// value at -100.
float SaturationPressureIP(float t);
// The temperature (degrees F) at which the saturation pressure is x, by the inverse of the
// table; clamped to -100 and 200.
float SaturationTemperatureIP(float x);

// Dew point (degrees C) of air at temperature (degrees C) and relativeHumidity (fraction).
float CalcDewPoint(float temperature, float relativeHumidity);
