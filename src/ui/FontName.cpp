/*
 * Supplies the Font Awesome class string for each icon role, which FontManager turns into a font
 * choice and a glyph. Each string is a style prefix (fab, fal, far or fas), a space and an icon
 * name. The role methods return constants, so they share no state and may be called in any order.
 * forRole serves callers that hold the role as text: it finds the matching method in a table of
 * function pointers and calls it, so both routes give the same string. A new role needs a
 * declaration in the class, a definition here and a row in that table.
 */
#include "ui/FontName.h"

#include <QHash>

// QStringLiteral lays the text out at compile time, so this and the other role methods return it
// without allocating or copying characters.
QString FontName::pasteImageFromClipboard() {
  return QStringLiteral("far fa-paste");
}
QString FontName::captureRegion() {
  return QStringLiteral("far fa-expand");
}
// The fal prefix asks for the light style, which FontManager draws from the regular font, so the
// face is chosen as it would be for far.
QString FontName::captureWindow() {
  return QStringLiteral("fal fa-window-restore");
}
QString FontName::captureFullScreen() {
  return QStringLiteral("far fa-window");
}
QString FontName::captureWebcam() {
  return QStringLiteral("fal fa-webcam");
}
QString FontName::captureFixedRegion() {
  return QStringLiteral("far fa-crop-alt");
}
// With fas the solid font is tried first and regular is the fallback; far and fal strings go the
// other way round.
QString FontName::captureMovie() {
  return QStringLiteral("fas fa-desktop");
}
// Shares the name fa-images with imageMedia, which asks for it with fal. The singular fa-image
// belongs to imageShareImage and is a different icon.
QString FontName::createNewImage() {
  return QStringLiteral("far fa-images");
}
QString FontName::shareFilesFolder() {
  return QStringLiteral("far fa-folder");
}
QString FontName::showHistory() {
  return QStringLiteral("far fa-history");
}
QString FontName::gotoWeb() {
  return QStringLiteral("far fa-globe-asia");
}
// The Free regular font has no cog glyph, so this far request ends up drawn from the solid font
// through FontManager's fallback.
QString FontName::preference() {
  return QStringLiteral("far fa-cog");
}
QString FontName::exit() {
  return QStringLiteral("far fa-power-off");
}
// The underscore is part of the role text too: forRole("delete_") gives this string, while
// forRole("delete") finds no row and gives a null one.
QString FontName::delete_() {
  return QStringLiteral("far fa-trash-alt");
}
QString FontName::captureDevice() {
  return QStringLiteral("far fa-tablet-android");
}
// Same icon name as imageMousePointerSolid; only the prefix differs, and with it the font that is
// tried first.
QString FontName::imageToolbarSelected() {
  return QStringLiteral("far fa-mouse-pointer");
}
// Returns the same string as imageArrowCaption. The roles are separate, so a change here leaves
// the caption's icon as it was.
QString FontName::imageArrow() {
  return QStringLiteral("far fa-long-arrow-left");
}
// imageThickness uses this icon name with fas, so the prefix is all that tells the two strings
// apart.
QString FontName::imageLine() {
  return QStringLiteral("far fa-horizontal-rule");
}
// The far form of fa-square-full. The fas form is returned by imageEraserCusrsor,
// imagePixelateCusrsor and imageStop, so the prefix must stay for the strings to differ.
QString FontName::imageRectangle() {
  return QStringLiteral("far fa-square-full");
}
QString FontName::imageText() {
  return QStringLiteral("far fa-text");
}
QString FontName::imageMore() {
  return QStringLiteral("far fa-bars");
}
QString FontName::imageSaveLocally() {
  return QStringLiteral("far fa-download");
}
QString FontName::imageEmail() {
  return QStringLiteral("far fa-envelope");
}
// Regular fa-circle is an outlined ring, while the solid one returned by imageFreeHandCusrsor is a
// filled disc, so swapping the prefix changes the shape drawn.
QString FontName::imageCircle() {
  return QStringLiteral("far fa-circle");
}
QString FontName::imageSaveOnline() {
  return QStringLiteral("fas fa-cloud-upload-alt");
}
// Names a chevron icon; imageDoubleDownArrow names fa-angle-double-down, so the two are not
// interchangeable.
QString FontName::imageMoreButton() {
  return QStringLiteral("far fa-chevron-double-down");
}
QString FontName::imageThickness() {
  return QStringLiteral("fas fa-horizontal-rule");
}
QString FontName::imageFont() {
  return QStringLiteral("far fa-font");
}
// Undo and redo use the reply and share arrows, which mirror each other, so replace them as a
// pair. The share arrow here has nothing to do with imageShareImage.
QString FontName::imageUndo() {
  return QStringLiteral("far fa-reply");
}
QString FontName::imageRedo() {
  return QStringLiteral("far fa-share");
}
QString FontName::imageCrop() {
  return QStringLiteral("fal fa-crop");
}
QString FontName::imageEraser() {
  return QStringLiteral("fal fa-eraser");
}
// Same string as imagePixelateCusrsor and imageStop, kept as a role of its own so that one icon
// can change without the others.
QString FontName::imageEraserCusrsor() {
  return QStringLiteral("fas fa-square-full");
}
// The row in forRole spells its key exactly like this method. The lookup compares the exact text,
// so renaming the method alone leaves callers of forRole on the old key.
QString FontName::imagePixelateCusrsor() {
  return QStringLiteral("fas fa-square-full");
}
QString FontName::imageStep() {
  return QStringLiteral("far fa-dot-circle");
}
QString FontName::imageHighLighter() {
  return QStringLiteral("fal fa-highlighter");
}
QString FontName::imageWatermark() {
  return QStringLiteral("fal fa-stamp");
}
// Three roles have related icons: this one is solid fa-sync, imageRefresh is the same name with
// fal, and imageRotateHandle is the separate icon fa-sync-alt.
QString FontName::imageRotate() {
  return QStringLiteral("fas fa-sync");
}
QString FontName::imagePreviewVideo() {
  return QStringLiteral("fas fa-play");
}
QString FontName::imageReportProblem() {
  return QStringLiteral("far fa-bug");
}
QString FontName::imageMedia() {
  return QStringLiteral("fal fa-images");
}
QString FontName::imageFile() {
  return QStringLiteral("fal fa-file");
}
QString FontName::imageRefresh() {
  return QStringLiteral("fal fa-sync");
}
// Ascending pairs with the "up" icon and descending, below, with the "down" icon of the same
// family; swapping one without the other would make both orders look alike.
QString FontName::imageModifiedAsc() {
  return QStringLiteral("fas fa-sort-amount-up");
}
QString FontName::imageModifiedDesc() {
  return QStringLiteral("fas fa-sort-amount-down");
}
// Differs from imageDownArrow only in its prefix: fal here, fas there.
QString FontName::imageDown() {
  return QStringLiteral("fal fa-chevron-down");
}
// imageTickmark has the same icon name with fas, so this role tries the regular font first and
// that one the solid font.
QString FontName::imageTick() {
  return QStringLiteral("fal fa-check");
}
// imageCancel returns this same string; edit both if the two icons are meant to stay alike.
QString FontName::imageClose() {
  return QStringLiteral("fas fa-times-circle");
}
QString FontName::imageSearch() {
  return QStringLiteral("fal fa-search");
}
QString FontName::imagePixelate() {
  return QStringLiteral("fal fa-border-outer");
}
QString FontName::imageAlertExclamation() {
  return QStringLiteral("fas fa-exclamation-circle");
}
QString FontName::imageShareImage() {
  return QStringLiteral("far fa-image");
}
QString FontName::imageMousePointerSolid() {
  return QStringLiteral("fas fa-mouse-pointer");
}
// Forms a pair with imageDecrementTime: fa-sort-up and fa-sort-down are the upper and lower halves
// of one sort symbol.
QString FontName::imageIncrementTime() {
  return QStringLiteral("fas fa-sort-up");
}
QString FontName::imageDecrementTime() {
  return QStringLiteral("fas fa-sort-down");
}
QString FontName::imagePause() {
  return QStringLiteral("fas fa-pause");
}
QString FontName::imageStop() {
  return QStringLiteral("fas fa-square-full");
}
QString FontName::imageTag() {
  return QStringLiteral("fas fa-tag");
}
QString FontName::imageCancel() {
  return QStringLiteral("fas fa-times-circle");
}
// Matches imageSubtract, which has the minus sign in the same solid circle.
QString FontName::imageAdd() {
  return QStringLiteral("fas fa-plus-circle");
}
QString FontName::imageSubtract() {
  return QStringLiteral("fas fa-minus-circle");
}
QString FontName::imageThumbsup() {
  return QStringLiteral("fas fa-thumbs-up");
}
// The one role with the fab prefix. Brand glyphs are in the brands font and not in the regular or
// solid ones, so another prefix would leave this icon without a glyph.
QString FontName::imageYoutubePlay() {
  return QStringLiteral("fab fa-youtube-square");
}
QString FontName::imageInfo() {
  return QStringLiteral("fas fa-info-circle");
}
QString FontName::createGif() {
  return QStringLiteral("far fa-film");
}
QString FontName::imageGifproperty() {
  return QStringLiteral("far fa-pencil");
}
QString FontName::imageTickmark() {
  return QStringLiteral("fas fa-check");
}
QString FontName::canvasSizeIcon() {
  return QStringLiteral("fas fa-sort-size-down-alt");
}
QString FontName::imagePreview() {
  return QStringLiteral("fas fa-eye");
}
QString FontName::imageDownArrow() {
  return QStringLiteral("fas fa-chevron-down");
}
QString FontName::imageDoubleDownArrow() {
  return QStringLiteral("fal fa-angle-double-down");
}
// A role apart from imageArrow although the text is equal, so the two can be given different icons
// later.
QString FontName::imageArrowCaption() {
  return QStringLiteral("far fa-long-arrow-left");
}
QString FontName::imageHandLine() {
  return QStringLiteral("far fa-wave-sine");
}
QString FontName::imageFreeHandCusrsor() {
  return QStringLiteral("fas fa-circle");
}
QString FontName::imageMicrophone() {
  return QStringLiteral("fas fa-microphone");
}
// The struck-through form of imageMicrophone; both are solid, so switching between them keeps the
// same weight.
QString FontName::imageMicrophoneOff() {
  return QStringLiteral("fas fa-microphone-slash");
}
QString FontName::imageRotateHandle() {
  return QStringLiteral("fas fa-sync-alt");
}

// Matches the exact, case-sensitive role name. A role that has a method but no row below is
// treated like an unknown name, with no error reported.
QString FontName::forRole(const QString &role) {
  // Built once, on the first call, and only read after that; C++ makes this initialization safe
  // even when threads race to it. The rows hold function pointers rather than strings, so an icon
  // is changed in its method alone. Keys must be unique: QHash keeps the last row of a repeated
  // key and drops the earlier one.
  static const QHash<QString, QString (*)()> roles{
      {QLatin1String("pasteImageFromClipboard"), &FontName::pasteImageFromClipboard},
      {QLatin1String("captureRegion"), &FontName::captureRegion},
      {QLatin1String("captureWindow"), &FontName::captureWindow},
      {QLatin1String("captureFullScreen"), &FontName::captureFullScreen},
      {QLatin1String("captureWebcam"), &FontName::captureWebcam},
      {QLatin1String("captureFixedRegion"), &FontName::captureFixedRegion},
      {QLatin1String("captureMovie"), &FontName::captureMovie},
      {QLatin1String("createNewImage"), &FontName::createNewImage},
      {QLatin1String("shareFilesFolder"), &FontName::shareFilesFolder},
      {QLatin1String("showHistory"), &FontName::showHistory},
      {QLatin1String("gotoWeb"), &FontName::gotoWeb},
      {QLatin1String("preference"), &FontName::preference},
      {QLatin1String("exit"), &FontName::exit},
      {QLatin1String("delete_"), &FontName::delete_},
      {QLatin1String("captureDevice"), &FontName::captureDevice},
      {QLatin1String("imageToolbarSelected"), &FontName::imageToolbarSelected},
      {QLatin1String("imageArrow"), &FontName::imageArrow},
      {QLatin1String("imageLine"), &FontName::imageLine},
      {QLatin1String("imageRectangle"), &FontName::imageRectangle},
      {QLatin1String("imageText"), &FontName::imageText},
      {QLatin1String("imageMore"), &FontName::imageMore},
      {QLatin1String("imageSaveLocally"), &FontName::imageSaveLocally},
      {QLatin1String("imageEmail"), &FontName::imageEmail},
      {QLatin1String("imageCircle"), &FontName::imageCircle},
      {QLatin1String("imageSaveOnline"), &FontName::imageSaveOnline},
      {QLatin1String("imageMoreButton"), &FontName::imageMoreButton},
      {QLatin1String("imageThickness"), &FontName::imageThickness},
      {QLatin1String("imageFont"), &FontName::imageFont},
      {QLatin1String("imageUndo"), &FontName::imageUndo},
      {QLatin1String("imageRedo"), &FontName::imageRedo},
      {QLatin1String("imageCrop"), &FontName::imageCrop},
      {QLatin1String("imageEraser"), &FontName::imageEraser},
      {QLatin1String("imageEraserCusrsor"), &FontName::imageEraserCusrsor},
      {QLatin1String("imagePixelateCusrsor"), &FontName::imagePixelateCusrsor},
      {QLatin1String("imageStep"), &FontName::imageStep},
      {QLatin1String("imageHighLighter"), &FontName::imageHighLighter},
      {QLatin1String("imageWatermark"), &FontName::imageWatermark},
      {QLatin1String("imageRotate"), &FontName::imageRotate},
      {QLatin1String("imagePreviewVideo"), &FontName::imagePreviewVideo},
      {QLatin1String("imageReportProblem"), &FontName::imageReportProblem},
      {QLatin1String("imageMedia"), &FontName::imageMedia},
      {QLatin1String("imageFile"), &FontName::imageFile},
      {QLatin1String("imageRefresh"), &FontName::imageRefresh},
      {QLatin1String("imageModifiedAsc"), &FontName::imageModifiedAsc},
      {QLatin1String("imageModifiedDesc"), &FontName::imageModifiedDesc},
      {QLatin1String("imageDown"), &FontName::imageDown},
      {QLatin1String("imageTick"), &FontName::imageTick},
      {QLatin1String("imageClose"), &FontName::imageClose},
      {QLatin1String("imageSearch"), &FontName::imageSearch},
      {QLatin1String("imagePixelate"), &FontName::imagePixelate},
      {QLatin1String("imageAlertExclamation"), &FontName::imageAlertExclamation},
      {QLatin1String("imageShareImage"), &FontName::imageShareImage},
      {QLatin1String("imageMousePointerSolid"), &FontName::imageMousePointerSolid},
      {QLatin1String("imageIncrementTime"), &FontName::imageIncrementTime},
      {QLatin1String("imageDecrementTime"), &FontName::imageDecrementTime},
      {QLatin1String("imagePause"), &FontName::imagePause},
      {QLatin1String("imageStop"), &FontName::imageStop},
      {QLatin1String("imageTag"), &FontName::imageTag},
      {QLatin1String("imageCancel"), &FontName::imageCancel},
      {QLatin1String("imageAdd"), &FontName::imageAdd},
      {QLatin1String("imageSubtract"), &FontName::imageSubtract},
      {QLatin1String("imageThumbsup"), &FontName::imageThumbsup},
      {QLatin1String("imageYoutubePlay"), &FontName::imageYoutubePlay},
      {QLatin1String("imageInfo"), &FontName::imageInfo},
      {QLatin1String("createGif"), &FontName::createGif},
      {QLatin1String("imageGifproperty"), &FontName::imageGifproperty},
      {QLatin1String("imageTickmark"), &FontName::imageTickmark},
      {QLatin1String("canvasSizeIcon"), &FontName::canvasSizeIcon},
      {QLatin1String("imagePreview"), &FontName::imagePreview},
      {QLatin1String("imageDownArrow"), &FontName::imageDownArrow},
      {QLatin1String("imageDoubleDownArrow"), &FontName::imageDoubleDownArrow},
      {QLatin1String("imageArrowCaption"), &FontName::imageArrowCaption},
      {QLatin1String("imageHandLine"), &FontName::imageHandLine},
      {QLatin1String("imageFreeHandCusrsor"), &FontName::imageFreeHandCusrsor},
      {QLatin1String("imageMicrophone"), &FontName::imageMicrophone},
      {QLatin1String("imageMicrophoneOff"), &FontName::imageMicrophoneOff},
      {QLatin1String("imageRotateHandle"), &FontName::imageRotateHandle},
  };
  const auto it = roles.constFind(role);
  // The end check must come first, since an end iterator has no value to call. For "captureRegion"
  // the stored pointer is called and gives "far fa-expand"; for "CaptureRegion" the result is a
  // null QString.
  return it == roles.constEnd() ? QString() : it.value()();
}
