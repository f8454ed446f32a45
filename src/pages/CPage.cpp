/*
 * Fixes a page's number and minimum size, and fills its own background.
 */
#include "CPage.h"

CPage::CPage(int pageNumber, QSize minimumPageSize, QWidget* parent)
    : QWidget(parent), m_pageNumber(pageNumber), m_minimumPageSize(minimumPageSize) {
    setAutoFillBackground(true);
}
