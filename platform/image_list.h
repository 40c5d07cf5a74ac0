// Image lists, as input methods hand their panel-button icons to the host.
#pragma once
#include <QImage>
#include <vector>

// An image list: images of one size. The host reads images[index] of the
// list the input-method information names.
struct ImageList {
    int width;
    int height;
    std::vector<QImage> images;
};
