#include "setup/installed_files.h"

#include <iterator>

#include "platform/device_paths.h"
#include "platform/text.h"

const WCHAR* const TaporaFolder = u"\\windows\\Tapora";
const WCHAR* const PictureFolder = u"\\windows\\Tapora\\image";
const WCHAR* const HelpFolder = u"\\windows\\Tapora\\help";
const WCHAR* const SpacedHelpFolder = u"\\windows\\Tapora help";
const WCHAR* const PlacedFilesKey = u"Software\\Norvane\\Tapora\\Placed files";

namespace {

const WCHAR* const PictureNames[] = {
    u"AltLS",           u"AltRS",           u"Backspace",         u"CapsAcute",          u"CapsALigature",
    u"CapsARing",       u"CapsATilda",      u"CapsCircum",        u"CapsGrave",          u"CapsNormal",
    u"CapsNTilda",      u"CapsOLigature",   u"CapsOSlash",        u"CapsOTilda",         u"CapsUmlaut",
    u"CustomSlide",     u"Delete",          u"DeleteLS",          u"DeleteRS",           u"Left123",
    u"LeftAbc",         u"LeftAccents",     u"LeftArrows",        u"LeftSidebarArrows",  u"LetterAcute",
    u"LetterALigature", u"LetterARing",     u"LetterATilda",      u"LetterCircum",       u"LetterGrave",
    u"LetterNormal",    u"LetterNTilda",    u"LetterOLigature",   u"LetterOSlash",       u"LetterOTilda",
    u"LetterUmlaut",    u"NumberCalcul",    u"NumberPhone",       u"NumberShifted",      u"Right123",
    u"RightAbc",        u"RightAccents",    u"RightArrows",       u"RightSidebarArrows", u"SidebarAccents",
    u"SymbolAcute",     u"SymbolCircum",    u"SymbolGrave",       u"SymbolNormal",       u"SymbolNumber",
    u"SymbolPunctuation", u"SymbolShifted", u"SymbolUmlaut",
};
static_assert(std::size(PictureNames) == 53);

const WCHAR* const HelpLinkNames[] = {u"Tapora"};
const WCHAR* const MainHelpPageNames[] = {u"TaporaHelp", u"TaporaHelpContents"};

const WCHAR* const HelpPageNames[] = {
    u"abc123",  u"accent",    u"accentslide", u"add",      u"advisory",    u"arrow",       u"caps",
    u"capslide", u"close",    u"contact",     u"customslide", u"delete",   u"edit",        u"expand",
    u"infomenu", u"learn",    u"left",        u"macros",   u"openglos",    u"openview",    u"otherslide",
    u"panels",  u"right",     u"selectslide", u"setnumber", u"setshift",   u"setside",     u"setsip",
    u"shift",   u"side",      u"slideswitch", u"sliding",  u"start",       u"symbol",      u"useaccent",
    u"usearrow", u"viewer",
};
static_assert(std::size(HelpPageNames) == 37);

const WCHAR* const HelpPictureNames[] = {
    u"123",    u"4accents", u"4arrows", u"abc",  u"accent", u"arrow", u"astar", u"close",
    u"editor", u"gamma",    u"halfcells", u"info", u"left", u"right", u"start", u"viewer",
};
static_assert(std::size(HelpPictureNames) == 16);

}  // namespace

const PlacedFileGroup PlacedFileGroups[PlacedFileGroupCount] = {
    {PictureFolder, u".png", PictureNames, static_cast<int>(std::size(PictureNames))},
    {u"\\windows\\help", u".lnk", HelpLinkNames, static_cast<int>(std::size(HelpLinkNames))},
    {u"\\windows", u".htm", MainHelpPageNames, static_cast<int>(std::size(MainHelpPageNames))},
    {HelpFolder, u".htm", HelpPageNames, static_cast<int>(std::size(HelpPageNames))},
    {HelpFolder, u".2bp", HelpPictureNames, static_cast<int>(std::size(HelpPictureNames))},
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
