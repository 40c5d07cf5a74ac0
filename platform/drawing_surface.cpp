#include "platform/drawing_surface.h"

const WCHAR* const PictureExtensions[4] = {u".png", u".bmp", u".gif", u".jpeg"};
