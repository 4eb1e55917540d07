#pragma once
// The numbered texts of the shading-layer editor and its device pages. Every source that
// loads one of them calls UseShadingPageTexts() first, which keeps their registration.
void UseShadingPageTexts();
