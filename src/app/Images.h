#pragma once

#include "Reporter.h"

#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

// Paints the program's mark (a quill over a page) into r; the icons of the desktop's icon theme
// are drawn with it.
void PaintProgramIcon(QPainter& p, const QRectF& r);

// The program's pictures, drawn in code under their resource numbers: toolbar images (40 x 32)
// 98 Tools, 24 Help, 31 gap, 96 New, 97 Duplicate, 67 Delete, 94 Lock, 26 Save, 25 Exit; tray
// menu images (20 x 20) 87 About, 88 Exit, 89 Help, 90 Open Main Window, 92 Lock/Unlock, 93 Check
// the latest version, and 95 for "Open browser"; the window icon 200 and the tray icon 68.
QPixmap ToolbarImage(int resource);
QPixmap MenuItemImage(int resource);
QIcon ProgramIcon();
// The product picture of the About page (86, 153 x 165).
QPixmap ProductPicture();
QPixmap ReportIconImage(ReportIcon icon);
