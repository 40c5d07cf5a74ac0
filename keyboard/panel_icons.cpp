#include "keyboard/panel_icons.h"

#include <cstddef>

// The bitmap files, as the build embedded them (panel_icon_data.cpp).
extern const unsigned char NarrowIconBitmap[];
extern const std::size_t NarrowIconBitmapSize;
extern const unsigned char WideIconBitmap[];
extern const std::size_t WideIconBitmapSize;

namespace {

HIMAGELIST ImageList_Create(int width, int height, UINT, int initial, int) {
    auto* list = new ImageList{width, height, {}};
    list->images.reserve(static_cast<std::size_t>(initial));
    return list;
}

// Cuts the bitmap into images of the list's size, left to right; the index of
// the first one added, or -1 when the bitmap holds none.
int ImageList_Add(HIMAGELIST list, const QImage& bitmap) {
    if (list == nullptr || bitmap.height() < list->height || bitmap.width() < list->width) return -1;
    const int first = static_cast<int>(list->images.size());
    for (int x = 0; x + list->width <= bitmap.width(); x += list->width)
        list->images.push_back(bitmap.copy(x, 0, list->width, list->height));
    return first;
}

void ImageList_Destroy(HIMAGELIST list) { delete list; }

// Decodes a bitmap resource of the library; a null image for an unknown id.
QImage LoadBitmapResource(int id) {
    if (id == NarrowIconId)
        return QImage::fromData(NarrowIconBitmap, static_cast<int>(NarrowIconBitmapSize), "BMP");
    if (id == WideIconId) return QImage::fromData(WideIconBitmap, static_cast<int>(WideIconBitmapSize), "BMP");
    return QImage();
}

HIMAGELIST IconList(int width, int height, int bitmapId) {
    HIMAGELIST list = ImageList_Create(width, height, 0, 1, 0);
    ImageList_Add(list, LoadBitmapResource(bitmapId));  // the decoded bitmap goes right after
    return list;
}

}  // namespace

void CreatePanelIcons(IMINFO& info) {
    info.hImageNarrow = IconList(16, 16, NarrowIconId);
    info.hImageWide = IconList(32, 16, WideIconId);
}

void DestroyPanelIcons(IMINFO& info) {
    ImageList_Destroy(info.hImageNarrow);
    ImageList_Destroy(info.hImageWide);
    info.hImageNarrow = nullptr;
    info.hImageWide = nullptr;
}
