#pragma once

#include "output/OutputContext.h"
#include "output/image/ImageFiles.h"

#include <QString>

// The editor's image output: every command takes the one flattened canvas
// (OutputContext::flatten) and reports a failure to the user instead of
// handing on a path that was not written.
namespace ImageOutputActions {

// The save panel: the flattened capture written in the format of the chosen
// name's extension (".png" added to a name without one). Marks the capture
// saved once the file is written.
void saveLocally(const OutputContext &context);
// The save panel's completion (also for tests): writes and marks saved.
bool saveChosenFile(const OutputContext &context, const QString &chosenPath);

// Copies the flattened capture to the clipboard (whatever the automatic-copy
// setting says: the user asked for it).
void copyToClipboard(const OutputContext &context);

// The print dialog, then one page.
void print(const OutputContext &context);

// A history PNG attached to a new mail message; the capture counts as saved
// once the mail program has it.
void emailAttachment(const OutputContext &context);

// "Save Online (1-click)": gates, history PNG, upload with no tags.
void quickShare(const OutputContext &context);
// "Email" > "As link": the same, then the link is mailed.
void sendLink(const OutputContext &context);

// The share dialog's Save: checks the name and tags (network, name, tags in
// that order). Answers the message of the first rule broken, shown to the
// user, with nothing uploaded; or empty once the upload has started.
QString shareWithNameAndTags(const OutputContext &context, const QString &name,
                             const QString &tags);

// The upload of the flattened capture as a history PNG named `name` (the
// date text when empty). The editor is hidden (unless in full screen) while
// the upload window works; the capture counts as saved only once the file
// is stored. Answers whether the upload started.
bool uploadImage(const OutputContext &context, const QString &name, const QString &tags,
                 bool sendLinkByEmail);

// "Clear all annotations".
void clearAllAnnotations(const OutputContext &context);

// Whether the network is reachable (the application object's last word);
// tests replace it.
bool isReachable();

} // namespace ImageOutputActions
