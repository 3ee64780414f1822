#pragma once

class QWidget;

// The Korvel mark with the name beside it in the window's own text colour,
// so it reads in the dark and the light appearance alike.
namespace KorvelLogo {

QWidget *make(QWidget *parent, int markSize);

} // namespace KorvelLogo
