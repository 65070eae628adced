/*
 * Builds the program's Qt menus from nested entry tables written in code. BuildMenu asks
 * MenuScript for the entries of a menu id, which puts them together from one function per
 * top-level menu, and Fill then walks the tree and creates the actions and sub-menus. The tables
 * are made afresh on each call and hold no state, so what lasts is the QMenu tree and the
 * "commandId" property that Fill writes on each command's action. FindMenuItemById and CommandIdOf
 * read that property back, so the three must agree on its name and type.
 */
#include "shell/MenuResources.h"

#include <initializer_list>
#include <vector>

#include <QAction>
#include <QMenu>

namespace {

// One entry of a menu script: a command (id above 0), a separator (id 0, no text) or a sub-menu (id 0 with
// children).
struct TMenuEntry {
    // Fill looks at the children first and the id second, so the id of an entry with children is
    // never read and such an entry cannot be a command itself.
    unsigned id;
    // Only the pointer is kept, so the text must live until Fill has copied it into a QString; the
    // string literals used here always do. An ampersand marks the mnemonic, and the part after a
    // tab is only shown beside the item.
    const char* text;
    std::vector<TMenuEntry> children;
};

// Copied into the tables wherever a dividing line is needed. Fill recognises it by id 0 together
// with the lack of children, not by its empty text.
const TMenuEntry kSeparator{0, "", {}};

// The three entries without text still become actions, not separators, because their ids are not
// 0. They are blank placeholders that can be found by their ids.
std::vector<TMenuEntry> RecentFiles()
{
    return {{57616, "Recent File", {}}, {57617, "", {}}, {57618, "", {}}, {57619, "", {}}};
}

// Shared by the File menus of all four window kinds, since FileMenu adds it whatever its arguments
// are.
TMenuEntry ScanMusicMenu()
{
    return {0, "&Scan Music",
            {{32867, "&Acquire...", {}},
             {32868, "&Select Scanner...", {}},
             {0, "&Choose Interface", {{32949, "&Parlivento's interface", {}}, {32950, "&Your Scanner's interface", {}}}}}};
}

// Builds the File menu from top to bottom, so the order of the push_back calls is the order on
// screen. With `document` false the commands that need an open document (Close, Save, Print and
// the like) are left out, while New, Open, scanning, Print Setup and Exit remain.
TMenuEntry FileMenu(bool document, bool score = false)
{
    std::vector<TMenuEntry> items{{57600, "&New ENF\tCtrl+N", {}}, {32923, "New &MIDI", {}}, {32913, "New MIDI &Input", {}},
                                  {57601, "&Open...\tCtrl+O", {}}};
    if (document) {
        items.push_back({57602, "&Close", {}});
        items.push_back({57603, "&Save\tCtrl+S", {}});
        items.push_back({57604, "Save &As...", {}});
    }
    items.push_back({32899, "Show &Task Window\tCtrl+W", {}});
    items.push_back(kSeparator);
    items.push_back(ScanMusicMenu());
    items.push_back({32863, "&Recognize...", {}});
    items.push_back(kSeparator);
    items.push_back({34103, "CD &Writer...", {}});
    // Tested apart from `document` so that Page Setup comes just before Print Preview in score
    // windows, and the other documents' File menus go from CD Writer straight to Print Preview.
    if (score)
        items.push_back({32818, "Pa&ge Setup...", {}});
    if (document) {
        items.push_back({34109, "Print Pre&view", {}});
        items.push_back({57607, "&Print...\tCtrl+P", {}});
        items.push_back({34106, "Save as PDF", {}});
    }
    items.push_back({57606, "Print Set&up...", {}});
    items.push_back(kSeparator);
    // The entries go directly into the File menu and not into a sub-menu, so FindMenuItemById
    // called with the File menu and 57616 answers the File menu itself.
    for (const TMenuEntry& entry : RecentFiles())
        items.push_back(entry);
    items.push_back(kSeparator);
    items.push_back({57665, "E&xit", {}});
    return {0, "&File", items};
}

// Undo, Redo and the clipboard: the head of every Edit menu.
std::vector<TMenuEntry> UndoAndClipboard()
{
    // The list ends with Paste and no separator. Each caller decides what follows: the score and
    // MIDI menus continue the clipboard group with further paste commands, the image menu with
    // Delete.
    return {{57643, "&Undo\tCtrl+Z", {}}, {57644, "&Redo\tCtrl+Y", {}}, kSeparator,
            {57635, "Cu&t\tCtrl+X", {}},  {57634, "&Copy\tCtrl+C", {}}, {57637, "&Paste\tCtrl+V", {}}};
}

// The Edit menu; a score window's adds the commands of the score's staves and lines.
TMenuEntry EditMenu(bool score)
{
    std::vector<TMenuEntry> items = UndoAndClipboard();
    // This separator closes the clipboard group. The score branch relies on it being the last item
    // when its insertions begin.
    items.push_back(kSeparator);
    if (score) {
        // Inserting at end() - 1 puts the item before the closing separator, so the five
        // insertions appear in the order written here. The list grows from 7 to 12 items and the
        // separator moves from index 6 to 11. end() is taken anew each time because an insertion
        // may move the vector's storage.
        items.insert(items.end() - 1, {57639, "Paste &Replace\tCtrl+R", {}});
        items.insert(items.end() - 1, {57632, "&Delete\tDel", {}});
        items.insert(items.end() - 1, {57642, "Select &All\tCtrl+A", {}});
        // The text and lyric tools have no palette button: a score without a text gets its first one from here.
        items.insert(items.end() - 1, {16529, "Te&xt", {}});
        items.insert(items.end() - 1, {16530, "L&yric", {}});
        // From here on items are appended after the separator again, so an item meant for the
        // clipboard group has to be inserted above this line.
        items.push_back({0, "S&pecial",
                         {{32776, "&Beam Notes\tB", {}},
                          {32837, "&Flip Stem\tS", {}},
                          {32936, "Split Voices\tH", {}},
                          {32901, "&Vertical Alignment\tY", {}},
                          {63502, "&Swap Stems\tL", {}},
                          {63547, "Change Half-beam Direction\tF", {}},
                          {32900, "&Delete Selected Articulations\tG", {}},
                          {32892, "Defa&ult Voices\tCtrl+U", {}},
                          kSeparator,
                          {63546, "Apply auto beaming", {}},
                          {63545, "Apply auto spacing", {}}}});
        items.push_back(kSeparator);
        items.push_back({32828, "Insert Part &Above...", {}});
        items.push_back({32829, "Insert Part Belo&w...", {}});
        items.push_back({32831, "Re&move Part", {}});
        items.push_back({32819, "&System Manager...\tCtrl+M", {}});
        items.push_back({32939, "Part &Linking...\tCtrl+L", {}});
        items.push_back({35025, "Staff Spacing...", {}});
        // This sub-menu and the System, Staff and Ossia ones below carry the same ids and texts as
        // those in ScoreViewContextMenu. The tables are separate, so a change to one has to be
        // made in the other as well.
        items.push_back({0, "&Bracketing", {{32951, "&None", {}}, {32952, "&Brace", {}}, {32953, "&Grand Staff", {}}}});
        items.push_back({0, "S&ystem", {{32827, "Insert &Above", {}}, {32830, "Insert &Below", {}}, {32833, "&Remove", {}}}});
        items.push_back({0, "S&taff", {{32917, "Insert &Above", {}}, {32919, "Insert &Below", {}}, {32921, "&Remove", {}}}});
        items.push_back({0, "&Ossia", {{33213, "Ossia (&top)", {}}, {33214, "Ossia (&bottom)", {}}, {33215, "&Remove Ossia", {}}}});
        items.push_back({32853, "&Unify Signatures\tU", {}});
        items.push_back({32851, "T&ranspose...\tCtrl+T", {}});
        items.push_back({32947, "&Format Score...", {}});
        items.push_back({32888, "Score &Header...", {}});
        items.push_back({33212, "Te&xt Styles...", {}});
        items.push_back(kSeparator);
        items.push_back({32816, "&Instrument Templates...\tCtrl+F", {}});
        items.push_back({33174, "&Automatic Drum Track...", {}});
        items.push_back({22466, "&Generate Drum Pattern...", {}});
        items.push_back({32889, "Default &Tempo...", {}});
        items.push_back({35024, "&Document Preferences...", {}});
    }
    // Added outside the score branch, so it ends the menu in either case; for a score it closes
    // the group that begins with Instrument Templates.
    items.push_back({35023, "Program &Preferences...", {}});
    return {0, "&Edit", items};
}

// The Edit menu of page-image windows: the clipboard, the tools and the clean-up commands of the page.
TMenuEntry ImageEditMenu()
{
    std::vector<TMenuEntry> items = UndoAndClipboard();
    // Written as a table of its own and appended in one go, which keeps the order readable. It
    // starts without a separator, so Delete, Select All and Crop join the clipboard group directly
    // after Paste.
    const std::vector<TMenuEntry> rest{
        {57632, "&Delete\tDel", {}},
        {57642, "Select &All", {}},
        {32805, "&Crop", {}},
        kSeparator,
        {32771, "&Invert", {}},
        {0, "R&otate", {{141, "&Any...", {}}, {142, "&Left", {}}, {143, "&Right", {}}}},
        kSeparator,
        {371, "&Selection", {}},
        {372, "&Line", {}},
        {373, "&Brush", {}},
        {374, "&Deskew", {}},
        {0, "Edit &Mode", {{375, "&Zoom\tCtrl+Q", {}}}},
        {0, "Pen C&olor", {{32798, "&Black", {}}, {32802, "&White", {}}}},
        {0, "Selection M&ode", {{32797, "&Transparent", {}}, {32801, "&Opaque", {}}}},
        kSeparator,
        {34107, "Convert To B/W", {}},
        {365, "Delete Pa&ge", {}},
        kSeparator,
        {35023, "Program &Preferences...", {}}};
    items.insert(items.end(), rest.begin(), rest.end());
    return {0, "&Edit", items};
}

// The Edit menu of MIDI views: the overview's editing commands.
TMenuEntry MidiEditMenu()
{
    std::vector<TMenuEntry> items = UndoAndClipboard();
    // Paste Special follows Paste in the same group because there is no separator at the start.
    // Erase carries 57632, the id that the other Edit menus show as Delete, so one command has
    // different texts in different windows.
    const std::vector<TMenuEntry> rest{{22457, "Paste &Special...", {}},
                                       {57632, "&Erase\tDel", {}},
                                       kSeparator,
                                       {57642, "Select &All\tCtrl+A", {}},
                                       {22458, "Select by &Time and Tracks...", {}},
                                       {22480, "&Insert Event...", {}},
                                       {22465, "&Velocities and Durations...", {}},
                                       {22460, "&Delete Track", {}},
                                       kSeparator,
                                       {35023, "Program &Preferences...", {}}};
    items.insert(items.end(), rest.begin(), rest.end());
    return {0, "&Edit", items};
}

// What the View menu of MIDI views adds: display, grid, views, zoom, shuttle and the conversion into notation.
std::vector<TMenuEntry> MidiViewItems()
{
    // The Snap ids do not follow the order of the items: after Half Note (22403) come Quarter Note
    // (22406), Eighth Note (22404) and Eighth Triplet (22405). An id must therefore be looked up
    // here and not worked out from an item's position.
    return {{33216, "Show Actual &Playback", {}},
            {32940, "&Master Track", {}},
            {0, "&Snap",
             {{22401, "&No Snap", {}},
              {22402, "&Whole Note", {}},
              {22403, "&Half Note", {}},
              {22406, "&Quarter Note", {}},
              {22404, "&Eighth Note", {}},
              {22405, "Eighth &Triplet", {}},
              {22407, "&Sixteenth Note", {}},
              {22408, "Si&xteenth Triplet", {}},
              {22409, "&32nd Note", {}},
              {22410, "32nd T&riplet", {}},
              kSeparator,
              {22400, "Same &Time Range in All Views", {}}}},
            kSeparator,
            {22411, "&New View...\tCtrl+I", {}},
            {22418, "&File Settings...", {}},
            {375, "&Zoom In/Out\tCtrl+Q", {}},
            {32924, "S&huttle", {}},
            kSeparator,
            {32890, "Convert MIDI to &ENF...", {}}};
}

// The first items of every View menu. The reset command must stay last, because ViewMenu inserts
// the palettes sub-menu just before the final entry.
std::vector<TMenuEntry> BarToggles()
{
    return {{32912, "&Navigator", {}},         {59392, "&Main Toolbar", {}},
            {32838, "&Parlivento Toolbar", {}}, {32799, "&Image Toolbar", {}},
            {32930, "&Text and Controllers Toolbar", {}}, {32935, "Mini &Console", {}},
            {59393, "&Status Bar", {}},         kSeparator,
            {32928, "&Reset Tools and Palettes\tF1", {}}};
}

TMenuEntry ZoomMenu()
{
    // The position in this array decides the command id, so a text may only be added, removed or
    // moved together with the code that handles these ids.
    static const char* const kTexts[] = {"8%",   "10%",  "12%",  "14%",   "16%",            "20%",
                                         "25%",  "33%",  "50%",  "100%",  "200%",           "400%",
                                         "800%", "1600%", "Fit page width", "Fit page height"};
    std::vector<TMenuEntry> items;
    // Ids count up from here, one per text: "8%" is 40270, "100%" at index 9 is 40279, and the
    // last of the 16, "Fit page height", is 40285.
    unsigned id = 40270;
    for (const char* text : kTexts)
        items.push_back({id++, text, {}});
    return {0, "&Zoom", items};
}

// The notation palettes: each one shown or hidden, all at once, recycling and the factory placement.
TMenuEntry PalettesMenu()
{
    // A doubled ampersand shows as a single one, so the first item reads "Notes & Rests", with N
    // as its mnemonic.
    return {0, "P&alettes",
            {{16384, "&Notes && Rests", {}},
             {16385, "&Barlines && Repeats", {}},
             {16386, "&Clefs && Signatures", {}},
             {16387, "&Articulations", {}},
             {16388, "&Dynamics", {}},
             {16389, "&Tempo", {}},
             {16390, "Te&xt and Tools", {}},
             kSeparator,
             {32897, "&Show All", {}},
             {32898, "&Hide All", {}},
             kSeparator,
             {99, "R&ecycle", {}},
             {32877, "&Reset Palettes", {}}}};
}

// Takes the menu id itself, not flags, and adds the groups of that window kind to the common bar
// toggles. Menu 128 matches none of the conditions and gets the toggles alone.
TMenuEntry ViewMenu(unsigned menuId)
{
    std::vector<TMenuEntry> items = BarToggles();
    // Placed between the separator and the reset command at the end of the toggles, so the
    // palettes and their reset share one group. This has to happen before anything else is
    // appended, or end() - 1 would point elsewhere.
    if (menuId == 129)
        items.insert(items.end() - 1, PalettesMenu());
    if (menuId == 130) {
        items.push_back(kSeparator);
        items.push_back({32808, "&Next Page", {}});
        items.push_back({32807, "&Previous Page", {}});
        items.push_back({32815, "Image &Information...", {}});
    }
    // Zoom is shared by score and page-image windows. It is tested after the page commands of menu
    // 130 and before the long score part, which puts it in the right place in both menus.
    if (menuId == 129 || menuId == 130) {
        items.push_back(kSeparator);
        items.push_back(ZoomMenu());
    }
    if (menuId == 129) {
        items.push_back(kSeparator);
        items.push_back({904, "Horizonta&l Paging", {}});
        items.push_back({905, "Vertical Pag&ing", {}});
        items.push_back({903, "&Facing Pages", {}});
        items.push_back({902, "Lon&g View", {}});
        items.push_back(kSeparator);
        items.push_back({32918, "Show &Active Staff", {}});
        items.push_back({32960, "Show &Error Measures", {}});
        items.push_back({32770, "Play as &Written", {}});
        items.push_back({0, "Show &Part Names",
                         {{63539, "&Names and Abbreviations", {}},
                          {63540, "Names &Only", {}},
                          {63541, "N&umbers", {}},
                          {63542, "&Do Not Show", {}}}});
        items.push_back({0, "&Voice Colors",
                         {{115, "&Black Voices", {}}, {116, "Color by &Voice", {}}, {117, "Color by &Part", {}}}});
        items.push_back({33159, "&Hidden Symbols", {}});
        items.push_back({63505, "Auto-&Spacing", {}});
        items.push_back({63506, "Auto-&Beaming", {}});
        items.push_back(kSeparator);
        items.push_back({288, "&Scan View Window", {}});
        items.push_back({0, "Scan View &Zoom", {{285, "&Normal", {}}, {286, "&50%", {}}, {287, "&25%", {}}}});
        items.push_back({32815, "Image &Information...", {}});
        items.push_back({32814, "Asso&ciate Image Files...", {}});
        items.push_back(kSeparator);
        items.push_back({33133, "MIDI &Overview", {}});
        // The same command as New View in MidiViewItems, with a text that names MIDI because here
        // it stands in a score's menu.
        items.push_back({22411, "New MIDI &View...\tCtrl+I", {}});
    }
    if (menuId == 20753) {
        items.push_back(kSeparator);
        // MidiViewItems begins and ends without a separator, so the one added above is what
        // divides it from the bar toggles.
        for (const TMenuEntry& entry : MidiViewItems())
            items.push_back(entry);
    }
    return {0, "&View", items};
}

// The velocity and tempo curves drawn over the staves of a score: their style, which one, reset and normalise.
TMenuEntry GraphicalControllerMenu()
{
    // The normalising ids rise by one for each 20 percent, and those of the tempo lie 4 above
    // those of the velocity: 60 percent is 33142 for velocity and 33146 for tempo.
    return {0, "&Graphical Controller",
            {{32980, "&Invisible", {}},
             {32981, "&Background", {}},
             {32982, "&Filled View", {}},
             {32983, "&Line View", {}},
             kSeparator,
             {32988, "&Velocity\tShift+V", {}},
             {32989, "&Tempo\tShift+T", {}},
             kSeparator,
             {32991, "&Reset Velocity", {}},
             {32992, "R&eset Tempo", {}},
             {0, "&Normalize Velocity",
              {{33140, "by &20 %", {}}, {33141, "by &40 %", {}}, {33142, "by &60 %", {}}, {33143, "by &80 %", {}}}},
             {0, "N&ormalize Tempo",
              {{33144, "by &20 %", {}}, {33145, "by &40 %", {}}, {33146, "by &60 %", {}}, {33147, "by &80 %", {}}}}}};
}

// The transport of the document's MIDI model: "&Playback" for scores (with the score's drum set and the graphical
// controllers), "Real&time" for MIDI documents.
TMenuEntry PlaybackMenu(const char* title, bool score)
{
    // The items that both kinds of window share. The list ends with the devices and instrument
    // settings, so the drum set of a score joins that last group without a separator.
    std::vector<TMenuEntry> items{{32869, "Play-Pause\t(Spacebar)", {}},
                                  {32870, "Stop", {}},
                                  {32871, "Rewind\tComma (,)", {}},
                                  kSeparator,
                                  {32881, "Set Play &Range...", {}},
                                  {32872, "Console...\tCtrl+9", {}},
                                  {32794, "S&wing", {}},
                                  {22474, "Metro&nome...", {}},
                                  {0, "&Recording",
                                   {{32883, "Record Virtual &Drum Kit", {}},
                                    {33176, "Record &New Track", {}},
                                    {22459, "&Step Time Recording", {}},
                                    kSeparator,
                                    {22450, "E&xternal timer", {}},
                                    {22451, "S&ynchro start", {}},
                                    {22453, "&Metronome", {}},
                                    {22452, "&Echo", {}}}},
                                  kSeparator,
                                  {22433, "Midi &Devices...", {}},
                                  {22468, "&Instrument Settings...", {}}};
    if (score) {
        items.push_back({32789, "Dr&um Set...", {}});
        items.push_back(kSeparator);
        items.push_back(GraphicalControllerMenu());
    }
    // `title` is stored as a pointer and not copied, so callers must pass text that outlives the
    // building of the menu, such as a literal.
    return {0, title, items};
}

// Gives the main frame without a document the MIDI devices command 22433, which score and MIDI
// windows have in their playback menu instead.
TMenuEntry OptionsMenu()
{
    return {0, "&Options", {{22433, "Midi &Devices...", {}}}};
}

// MenuScript asks for the Split item only for score windows.
TMenuEntry WindowMenu(bool splits)
{
    std::vector<TMenuEntry> items{{57648, "&New Window", {}}, {57650, "&Cascade", {}}, {57651, "&Tile", {}}};
    if (splits)
        items.push_back({57653, "S&plit", {}});
    return {0, "&Window", items};
}

TMenuEntry HelpMenu()
{
    return {0, "&Help",
            {{334, "Manual (PDF) &Online", {}},
             {335, "Manual (PDF) On My &Computer", {}},
             {331, "&Interactive Manual Online", {}},
             {336, "Check for &Updates", {}},
             kSeparator,
             {57664, "&About Parlivento...", {}}}};
}

// The score view's context menu: one popup with the line, staff and system commands of the score.
TMenuEntry ScoreViewContextMenu()
{
    // Wrapped in a single top entry, so BuildMenu answers a list with one menu, and a caller takes
    // the popup from its first element.
    return {0, "Score View",
            {{35025, "Line and Staff &Spacing...", {}},
             {0, "&Bracketing", {{32951, "&None", {}}, {32952, "&Brace", {}}, {32953, "&Grand Staff", {}}}},
             {32819, "System &Manager...\tCtrl+M", {}},
             {32939, "Part &Linking...\tCtrl+L", {}},
             kSeparator,
             {906, "Add &Empty Pages...", {}},
             {0, "S&ystem", {{32827, "Insert &Above", {}}, {32830, "Insert &Below", {}}, {32833, "&Remove", {}}}},
             {0, "S&taff", {{32917, "Insert &Above", {}}, {32919, "Insert &Below", {}}, {32921, "&Remove", {}}}},
             {0, "&Ossia", {{33213, "Ossia (&top)", {}}, {33214, "Ossia (&bottom)", {}}, {33215, "&Remove Ossia", {}}}},
             kSeparator,
             {32876, "&Go To...\tCtrl+G", {}}}};
}

// The order of the entries in each list is the order of the menus that BuildMenu answers. A new
// window kind needs a case here and, if its View menu has items of its own, a condition in
// ViewMenu.
std::vector<TMenuEntry> MenuScript(unsigned id)
{
    switch (id) {
    case 128:
        return {FileMenu(false), ViewMenu(id), OptionsMenu(), HelpMenu()};
    case 129:
        return {FileMenu(true, true), EditMenu(true), ViewMenu(id), PlaybackMenu("&Playback", true), WindowMenu(true),
                HelpMenu()};
    case 20753:
        return {FileMenu(true), MidiEditMenu(), ViewMenu(id), PlaybackMenu("Real&time", false), WindowMenu(false),
                HelpMenu()};
    case 130:
        return {FileMenu(true), ImageEditMenu(), ViewMenu(id), WindowMenu(false), HelpMenu()};
    case 22502:
        return {ScoreViewContextMenu()};
    default:
        return {};
    }
}

// Adds the entries to `menu` in order and calls itself for sub-menus, so the nesting can be as
// deep as the table.
void Fill(QMenu* menu, const std::vector<TMenuEntry>& entries)
{
    for (const TMenuEntry& entry : entries) {
        // Must be tested before the id, because sub-menus also have id 0 and would otherwise turn
        // into separators. The action that stands for a sub-menu gets no "commandId", so
        // CommandIdOf answers 0 for it.
        if (!entry.children.empty()) {
            QMenu* sub = menu->addMenu(QString::fromUtf8(entry.text));
            Fill(sub, entry.children);
        } else if (entry.id == 0) {
            menu->addSeparator();
        } else {
            QAction* action = menu->addAction(QString::fromUtf8(entry.text));
            // Stored as an unsigned value that CommandIdOf reads back. It is the link between an
            // item and its command; no slot is connected here.
            action->setProperty("commandId", entry.id);
        }
    }
}

}  // namespace

QList<QMenu*> BuildMenu(unsigned id, QWidget* parent)
{
    QList<QMenu*> menus;
    for (const TMenuEntry& top : MenuScript(id)) {
        // Each top entry becomes a menu whatever its id or number of children. The parent deletes
        // the menus with itself; with a null parent the caller has to delete them.
        auto* menu = new QMenu(QString::fromUtf8(top.text), parent);
        Fill(menu, top.children);
        menus.push_back(menu);
    }
    return menus;
}

QMenu* FindMenuItemById(QMenu* menu, unsigned commandId)
{
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions()) {
        // A sub-menu's own action is never compared, only what lies inside it. Searching the score
        // Edit menu for 32952 enters Bracketing and answers that sub-menu, not the Edit menu. When
        // nothing is found inside, the search goes on with the next item.
        if (QMenu* sub = action->menu()) {
            if (QMenu* found = FindMenuItemById(sub, commandId))
                return found;
        } else if (const unsigned id = CommandIdOf(action); id != 0 && id == commandId) {
            // Answers the menu that holds the item, not its action. The test for 0 above keeps
            // separators, which carry no id, from matching a search for command 0.
            return menu;
        }
    }
    return nullptr;
}

unsigned CommandIdOf(const QObject* action)
{
    if (action == nullptr)
        return 0;
    // An object on which the property was never set gives an invalid QVariant, which counts as no
    // command, as does a value that cannot be read as a number.
    const QVariant id = action->property("commandId");
    return id.isValid() ? id.toUInt() : 0;
}
