#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

// Links handed out for an uploaded file and the embed codes built from
// them. Links come from the server; only https addresses are shown, copied,
// opened or inserted into markup, and every value inserted into markup is
// HTML-escaped.
namespace LinkRules {

// The address when text is an absolute https URL with a host; invalid
// otherwise.
QUrl httpsUrl(const QString &text);
bool isHttpsLink(const QString &text);

// The product-site link of the embed codes and of uploaded video
// descriptions: the setting settings::productSiteLink.
QString productSiteLink();

// Escapes &, <, >, " and ' for an HTML attribute or text.
QString htmlEscaped(const QString &text);

struct EmbedCode {
  QString code;  // empty when refused
  QString error; // why (empty on success)
  bool isImage = false;
};

// The embed code of a link dictionary ("STORAGE_URL", "doc_type"): image
// markup for doc_type 4, video markup otherwise. Refused when the direct
// link or the product-site link is not https.
EmbedCode embedCode(const QVariantMap &linkDictionary);
EmbedCode imageMarkup(const QString &directLink, const QString &siteLink);
EmbedCode videoMarkup(const QString &directLink, const QString &siteLink);

} // namespace LinkRules
