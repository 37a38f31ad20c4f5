#pragma once
// What step 1 offers from the maker's catalogue, as JSON text for the page's
// JavaScript, every text in the page's language (English when it is null).
#include <string>

#include "app/catalogue_offer.h"

struct Catalogue;

std::string catalogueOfferJson(const CatalogueOfferState& state, const Catalogue* language);
// The entry the page is to fetch: its path and size; "" when there is none to fetch.
std::string fetchOrderJson(const CatalogueItem* item);
