#pragma once
// The glazing-system calculation's numbered texts. Every source that loads one of them calls
// UseGlzSysTexts() first, which keeps their registration in the program.
void UseGlzSysTexts();
