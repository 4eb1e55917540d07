#pragma once
// The detailed report of a window: its head with the whole-window results, its glazing
// systems and their layer tables, frame and divider sections, gases, conditions, the frame
// and divider library records it uses and the optical and temperature tables of its systems.
// It reads the calculation model that the window's mapping filled (CF5Set::SetF4Window) and
// looks library rows up without ever adding one. The report file must be open.

// 0 when written; -1 when the calculation failed or the window's results are not current.
int WriteWindowReport(bool wrap);
