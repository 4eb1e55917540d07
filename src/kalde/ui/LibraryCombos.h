#pragma once
// The program-wide gas and material lists in combo boxes: the names in list order, the drop-down
// wide enough for the widest name.
#include <QComboBox>

class CCavityGasList;
class CMaterialList;

// Empties the combo box, adds every name in list order and makes its drop-down list the widest
// name's text width (in the combo box's font) plus 6 pixels wide.
void FillComboBox(const CCavityGasList& gases, QComboBox& comboBox);
void FillComboBox(const CMaterialList& materials, QComboBox& comboBox);
// Empties a toolbar's combo box and adds every material's name in list order.
void FillToolbarCombo(const CMaterialList& materials, QComboBox& button);
