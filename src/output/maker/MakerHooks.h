#pragma once

#include "editor/hooks/EditorMakerHooks.h"

class EditorDocumentAccess;

// The GIF/MP4 maker as the content of the editor's GIF mode. app/launch
// installs one at start-up (EditorMakerHooks::install); every GIF editor
// then gets its own GifMakerContent in the containers it hands over.
class OutputMakerHooks : public EditorMakerHooks {
public:
  std::unique_ptr<EditorMakerContent>
  makeMakerContent(EditorDocumentAccess &editor, const EditorMakerContainers &containers) override;

  // The File menu's quick "Save as GIF" / "Save as video": a fresh quick
  // share of the editor's frames (no name or tags left from an earlier
  // upload). Nothing happens outside GIF mode.
  static void quickSave(EditorDocumentAccess &editor, bool gif);
};
