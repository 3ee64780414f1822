#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>

// An uploaded file being edited (the gallery's file record).
class SelectedFileRecord {
public:
  virtual ~SelectedFileRecord() = default;
  virtual QString m_tags() const = 0; // comma-separated, empty when none
};

// The editor's three modes, fixed before its window loads.
enum class EditorMode { Image, Video, Gif };

// What an editor is opened with: one value, made by the opener, handed whole
// to the hand-off that builds the editor and kept by the editor for as long
// as it is open. The editor's parts (its menus, the video content, the name
// and tags dialog) read it from the editor, so an editor opened while
// another one closes shows and uploads only its own content.
struct EditorOpening {
  EditorMode mode = EditorMode::Image;
  QImage image; // image mode: the capture shown
  QUrl movie;   // video mode: the movie file shown
  // The uploaded file the editor was opened for; none for a fresh capture.
  std::shared_ptr<SelectedFileRecord> fileRecord;

  bool isVideo() const { return mode == EditorMode::Video; }
  bool isGif() const { return mode == EditorMode::Gif; }
  // The file record has tags ("Edit Name and Tags" in the File menu).
  bool hasTags() const { return fileRecord && !fileRecord->m_tags().isEmpty(); }
};
