// Fuzz target: the gallery's reading of the service's file-list answer.
// Every page must become day sections of records, with server names reduced
// to safe local paths and the session kept off foreign or plain-http links,
// or be refused, without crashing.

#include "FuzzSupport.h"
#include "gallery/FileManager.h"
#include "gallery/LocalCopies.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_support::startGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const QJsonDocument document = QJsonDocument::fromJson(bytes);
  if (!document.isObject())
    return 0;
  const QVariantMap answer = document.object().toVariantMap();
  const QVariantMap response = answer.value(QStringLiteral("qv_response")).toMap();

  FileManager files;
  files.setPageRequester([](qint64, qint64, bool) {});
  files.pageAnswered(answer.value(QStringLiteral("filter")).toString(),
                     answer.value(QStringLiteral("page")).toLongLong());
  files.setTotalCount(response.value(QStringLiteral("total_count")).toLongLong());
  files.processResponseFilesArray(response.value(QStringLiteral("files")).toList());

  for (const qint64 type : {0, 1, 2, 4}) {
    for (const FileSection &section : files.listForType(type)) {
      for (const FilesPtr &record : section.records) {
        const QString copy = LocalCopies::downloadedCopyPath(*record);
        if (copy.contains(QStringLiteral("/../")))
          __builtin_trap(); // a server name reached a path
        const QUrl url = LocalCopies::downloadUrl(*record, QStringLiteral("svc.example"),
                                                  QStringLiteral("session"));
        if (url.scheme() != QLatin1String("https") &&
            url.query().contains(QStringLiteral("_tessel_session_id=session")))
          __builtin_trap(); // the session in the clear
        (void)LocalCopies::historyCopyPath(*record);
        (void)LocalCopies::openableWebUrl(record->m_publicUrl);
        (void)files.isTagUsedByOtherFile(record->m_tags, record->m_fid);
      }
    }
  }
  return 0;
}
