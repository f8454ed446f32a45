#pragma once

class QWidget;
class Reporter;

// The contents of the Help branch's pages (About, Help, Check for updates) for the page of that
// number, or null for any other page.
QWidget* CreateHelpPageContent(int pageNumber, Reporter& reporter, QWidget* parent);
