#pragma once
// The chromogenic product of a glazing system's layers, found one way by the glazing-system and
// window calculations, the reports and the record traffic: the layer whose glazing product is an
// electrochromic or thermochromic product, or whose product is a measured state of such a
// product (the calculation of a state numbered 0 writes that state's own product into the base
// layer row; an imported state glass may carry the chromogenic type itself).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dao/DaoDatabase.h"

// Glazing types of the glazing-properties records that make a layer chromogenic.
inline constexpr int kGlazingTypeElectrochromic = 9;
inline constexpr int kGlazingTypeThermochromic = 10;

struct ChromogenicLayerFound {
  int position = -1;           // 0-based layer position; -1 none
  std::int32_t productID = 0;  // glazing ID of the chromogenic product
  int kind = 0;                // kGlazingTypeElectrochromic, kGlazingTypeThermochromic or 0
  int count = 0;               // chromogenic layers found (more than 1 is an error)
};

// The glazing product of one layer and its glazing type (product 0: none, a shading layer).
struct LayerGlazingProduct {
  std::int32_t glazingID = 0;
  int kind = 0;
  // The glazing product of the layer's row of state 1, -1 when not known: a layer holding the
  // same glass in state 1 as in its base row is a plain pane, not a chromogenic layer whose base
  // row a calculation gave state 0's glass.
  std::int32_t stateOneGlazingID = -1;
  // The glazing products of the layer's rows of the states above 0 (state, product), as the
  // system's calculation wrote them: which product's states they are tells the system's own
  // product when its base row holds a glass that several products have among their states.
  std::vector<std::pair<int, std::int32_t>> stateGlazingIDs;
  // Whether the system is marked chromogenic of its own (its chromogenic option, or rows of a
  // state other than 0): only then is a base row holding some product's state 0 glass taken for
  // that product, a plain system on the same glass staying plain.
  bool systemChromogenic = false;
};

// Fills the stateGlazingIDs (and an unknown stateOneGlazingID) of the layers (in position order)
// of glazing system glzSysID from its layer rows of the states above 0 in db, and their
// systemChromogenic from the system's own rows.
void ReadStateLayerProducts(fenrik::dao::DaoDatabase* db, std::int32_t glzSysID, std::vector<LayerGlazingProduct>& layers);

// The chromogenic layer among layers (in position order) of a system in db. onLayer, when given,
// is told each chromogenic layer as the walk meets it (count: the layers met so far).
ChromogenicLayerFound FindChromogenicLayerOf(fenrik::dao::DaoDatabase* db, const std::vector<LayerGlazingProduct>& layers,
                                             const std::function<void(const ChromogenicLayerFound&)>& onLayer = {});
