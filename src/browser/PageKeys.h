#pragma once

#include "AppSettings.h"
#include "PageModel.h"

#include <QByteArray>

// The id and name by which a page element is saved and found again.
struct ElementKeys {
    QByteArray id;
    QByteArray name;
};

// Trims the element's id and name of white space, then applies the two fallbacks in their fixed
// order: an empty name becomes the id (nameFromIdIfEmpty), then an empty id becomes the name
// (idFromNameIfEmpty). Capture, fill and submit all prepare keys this way, in every document, so that
// a saved field always finds the element it was taken from.
ElementKeys PrepareElementKeys(Element& element, const AppSettings& settings);
