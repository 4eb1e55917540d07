// The window editor's detail commands.
#include "window/ui/WindowEdit.h"

void CWindowEdit::OnSHGCDetail() {}
void CWindowEdit::OnCRDetail() {}
void CWindowEdit::OnChromogenicDetail() {}
