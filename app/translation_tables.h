#pragma once
// The catalogues made from po/*.po at build time (scripts/po_tables.py).
#include <cstddef>

#include "app/translation.h"

extern const Catalogue* const kCatalogues[];
extern const size_t kCatalogueCount;
