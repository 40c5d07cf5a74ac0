#include "setup/installed_files.h"

#include <iterator>

#include "platform/device_constants.h"
#include "platform/device_paths.h"
#include "platform/text.h"
#include "setup/placed_names.h"

const WCHAR* const TaporaFolder = u"\\windows\\Tapora";
const WCHAR* const HelpFolder = u"\\windows\\Tapora\\help";
const WCHAR* const SpacedHelpFolder = u"\\windows\\Tapora help";
const WCHAR* const PlacedFilesKey = TAPORA_REGISTRY_ROOT u"\\Placed files";

namespace {

static_assert(std::size(PlacedPictureNames) == 53);

const WCHAR* const HelpLinkNames[] = {u"Tapora"};
const WCHAR* const MainHelpPageNames[] = {u"TaporaHelp.htm", HelpContentsPage};  // with their extension

const WCHAR* const HelpPageNames[] = {
    u"abc123",  u"accent",    u"accentslide", u"add",      u"advisory",    u"arrow",       u"caps",
    u"capslide", u"close",    u"contact",     u"customslide", u"delete",   u"edit",        u"expand",
    u"infomenu", u"learn",    u"left",        u"macros",   u"openglos",    u"openview",    u"otherslide",
    u"panels",  u"right",     u"selectslide", u"setnumber", u"setshift",   u"setside",     u"setsip",
    u"shift",   u"side",      u"slideswitch", u"sliding",  u"start",       u"symbol",      u"useaccent",
    u"usearrow", u"viewer",
};
static_assert(std::size(HelpPageNames) == 37);

static_assert(std::size(PlacedHelpPictureNames) == 16);

}  // namespace

const PlacedFileGroup PlacedFileGroups[PlacedFileGroupCount] = {
    {InstalledPictureFolder, u".png", PlacedPictureNames, static_cast<int>(std::size(PlacedPictureNames))},
    {u"\\windows\\help", u".lnk", HelpLinkNames, static_cast<int>(std::size(HelpLinkNames))},
    {u"\\windows", u"", MainHelpPageNames, static_cast<int>(std::size(MainHelpPageNames))},
    {HelpFolder, u".htm", HelpPageNames, static_cast<int>(std::size(HelpPageNames))},
    {HelpFolder, u".2bp", PlacedHelpPictureNames, static_cast<int>(std::size(PlacedHelpPictureNames))},
};

bool BuildPlacedPath(WCHAR (&path)[MAX_PATH], const WCHAR* folder, const WCHAR* name, const WCHAR* extension) {
    return BuildPath(path, {folder, u"\\", name, extension});
}

bool IsPlacedPath(const std::u16string& path) {
    WCHAR placed[MAX_PATH];
    for (const PlacedFileGroup& group : PlacedFileGroups) {
        for (int i = 0; i < group.count; ++i) {
            if (BuildPlacedPath(placed, group.folder, group.names[i], group.extension) && path == placed) return true;
        }
    }
    return false;
}
