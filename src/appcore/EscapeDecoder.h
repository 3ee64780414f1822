#pragma once

#include <QString>

// Turns the escaped sequences of file names and texts from the service back
// into their characters ("&amp;" -> "&", "%20" -> " ", ...). Each sequence of
// the input is decoded once: the result is not scanned again, so "&amp;lt;"
// gives "&lt;".
QString decodeSpecialChars(const QString &text);
