/*
 * Decides which links may be shown and builds the HTML for embedding a file. embedCode picks image
 * or video markup by the document type and hands over the direct link and the product-site link
 * from the settings. Both builders demand https for both links, and return either the code or an
 * error text that names the first link refused.
 */
#include "sharing/link/LinkRules.h"

#include "platform/Settings.h"

#include <QObject>

namespace LinkRules {

namespace {

constexpr char kTitle[] = "Powered by Korvel Screen Capture";

QString refusal(const QString &what, const QString &link) {
  return link.isEmpty() ? QObject::tr("The %1 is missing.").arg(what)
                        : QObject::tr("The %1 is not a secure (https) address.").arg(what);
}

} // namespace

QUrl httpsUrl(const QString &text) {
  const QUrl url(text.trimmed(), QUrl::TolerantMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return {};
  return url;
}

bool isHttpsLink(const QString &text) {
  return httpsUrl(text).isValid();
}

// Reading can write to the settings: a value under the current key wins, and the earlier key is
// removed either way.
QString productSiteLink() {
  // Earlier builds kept the video site's copy of the link under a key of
  // its own; a value set there moves here once.
  if (!settings::productSiteLink.isStored() && settings::earlierProductSiteUrl.isStored())
    settings::productSiteLink.set(settings::earlierProductSiteUrl.get());
  settings::earlierProductSiteUrl.remove();
  return settings::productSiteLink.get();
}

QString htmlEscaped(const QString &text) {
  QString out = text.toHtmlEscaped(); // &, <, >, "
  // The apostrophe comes last; replaced earlier, the ampersand of its entity would be escaped
  // again.
  out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
  return out;
}

EmbedCode imageMarkup(const QString &directLink, const QString &siteLink) {
  EmbedCode result;
  result.isImage = true;
  if (!isHttpsLink(directLink)) {
    result.error = refusal(QObject::tr("direct link"), directLink);
    return result;
  }
  if (!isHttpsLink(siteLink)) {
    result.error = refusal(QObject::tr("product-site link"), siteLink);
    return result;
  }
  const QString title = QString::fromLatin1(kTitle);
  // One arg call with all values fills the markers in a single pass. With chained calls, a "%2F"
  // inside the first link would be taken for marker 2.
  result.code = QStringLiteral("<a href=\"%1\"><img src=\"%2\" title=\"%3\"/><br>%3</a>")
                    .arg(htmlEscaped(siteLink), htmlEscaped(directLink), title);
  return result;
}

EmbedCode videoMarkup(const QString &directLink, const QString &siteLink) {
  EmbedCode result;
  if (!isHttpsLink(directLink)) {
    result.error = refusal(QObject::tr("direct link"), directLink);
    return result;
  }
  if (!isHttpsLink(siteLink)) {
    result.error = refusal(QObject::tr("product-site link"), siteLink);
    return result;
  }
  const QString title = QString::fromLatin1(kTitle);
  // The links come in the opposite order from the image markup: the file first, then the site.
  result.code =
      QStringLiteral("<video width=\"100%\" height=\"100%\" controls autoplay><source src=\"%1\" "
                     "type=\"video/mp4\">Your browser does not support the video tag.</video><br "
                     "/><a href=\"%2\" title=\"%3\">%3</a>")
          .arg(htmlEscaped(directLink), htmlEscaped(siteLink), title);
  return result;
}

EmbedCode embedCode(const QVariantMap &d) {
  const QString direct = d.value(QStringLiteral("STORAGE_URL")).toString();
  const QVariant type = d.value(QStringLiteral("doc_type"));
  // A missing type, or one other than 4, gives video markup; the text "4" counts as the number.
  if (type.isValid() && type.toLongLong() == 4)
    return imageMarkup(direct, productSiteLink());
  return videoMarkup(direct, productSiteLink());
}

} // namespace LinkRules
