/*
 * Holds the palettes as constant tables and turns them into buttons. Tool tables feed the cells,
 * cells feed kLayouts, and FillPalette walks one layout to create its buttons and flyouts.
 * FindPaletteToolByBitmap goes the other way, from a picture id back to the tool and button size,
 * which is how the drawing code learns what to paint. Both walks count cells in the same way to
 * choose between the tall and the ordinary size, so they must change together. The tables live as
 * long as the program, so the spans and pointers into them stay valid.
 */
#include "editor/PaletteContents.h"

#include <array>

#include "editor/ToolBox.h"
#include "editor/ToolBoxBtn.h"
#include "platform/Strings.h"

namespace {

// A flyout id of 0 marks the cell as a plain button; FillPalette and the picture search both test
// for it.
constexpr TPaletteCell Button(const TPaletteTool& tool)
{
    return TPaletteCell{tool, 0, 0, 0, {}};
}

constexpr TPaletteCell Button(int command, int bitmap, const char* name)
{
    return Button(TPaletteTool{command, bitmap, name});
}

// The cell's own tool stays blank, since the first face is looked up by command in the flyout's
// tools. The tool array must have static lifetime, because the cell keeps only a span of it.
constexpr TPaletteCell Flyout(int flyoutId, int face, std::span<const TPaletteTool> tools, int columns = 0)
{
    return TPaletteCell{TPaletteTool{0, 0, nullptr}, flyoutId, face, columns, tools};
}

// It takes a place in the grid like any other tool, so the cells after it keep their columns. It
// has a single picture id, not a run of four: 41097 already belongs to "Legato".
constexpr TPaletteTool kEmptyCell{-1, kEmptyCellBitmap, nullptr};

// Clefs & Signatures
constexpr TPaletteTool kClefs[] = {
    {16447, 41229, "Treble Clef"}, {16452, 41245, "Ottava Alta"},       {16453, 41249, "Ottava Bassa"},
    {16448, 41233, "Bass Clef"},   {16454, 41253, "Ottava Alta"},       {16455, 41257, "Ottava Bassa"},
    {16450, 41237, "Alto Clef"},   {16451, 41269, "Tenor Clef"},        {16449, 41273, "Mezzosoprano Clef"},
    {16553, 41241, "Percussion Clef"},
};
constexpr TPaletteTool kOttavas[] = {{16546, 41261, "Ottava alto"}, {16547, 41265, "Ottava basso"}};
// Tools stand in the order they show. The commands need not be consecutive, as 16497 after 16481
// shows, because tools are found by comparing commands and not by position.
constexpr TPaletteTool kTimeSignatures[] = {
    {16474, 41277, "Time Signature"}, {16475, 41281, "Time Signature"}, {16476, 41285, "Time Signature"},
    {16477, 41289, "Time Signature"}, {16478, 41293, "Time Signature"}, {16479, 41297, "Time Signature"},
    {16480, 41301, "Time Signature"}, {16481, 41305, "Time Signature"}, {16497, 41309, "Time Signature"},
};
// Sharp keys in the first row of eight; the second row starts with an empty cell under "C Major".
constexpr TPaletteTool kKeySignatures[] = {
    {16482, 41313, "C Major / A Minor"},   {16483, 41321, "G Major / E Minor"},
    {16484, 41329, "D Major / B Minor"},   {16485, 41337, "A Major / F# Minor"},
    {16486, 41345, "E Major / C# Minor"},  {16487, 41353, "B Major / G# Minor"},
    {16488, 41361, "F# Major / D# Minor"}, {16489, 41369, "C# Major / A# Minor"},
    kEmptyCell,
    {16490, 41317, "F Major / D Minor"},   {16491, 41325, "Bb Major / G Minor"},
    {16492, 41333, "Eb Major / C Minor"},  {16493, 41341, "Ab Major / F Minor"},
    {16494, 41349, "Db Major / Bb Minor"}, {16495, 41357, "Gb Major / Eb Minor"},
    {16496, 41365, "Cb Major / Ab Minor"},
};
// Key signatures is the one flyout with a column count: eight sharp-side keys, the empty cell and
// seven flat keys make 16 cells, two full rows. Adding or removing a key shifts the flats against
// the sharps above them.
constexpr TPaletteCell kClefsAndSignatures[] = {
    Flyout(16383, 16447, kClefs),
    Flyout(16382, 16546, kOttavas),
    Flyout(16381, 16479, kTimeSignatures),
    Flyout(16380, 16490, kKeySignatures, 8),
};

// Barlines & Repeats
constexpr TPaletteTool kJumps[] = {
    {16465, 41401, "Da Capo Al Segno"}, {16463, 41409, "Da Capo Al Fine"}, {16470, 41413, "Dal Segno al Fine"},
    {16462, 41405, "Da Capo al Coda"},  {16464, 41417, "Dal Segno al Coda"}, {16559, 41421, "Da Capo"},
    {16560, 41445, "Dal Segno"},        {16467, 41425, "Segno"},             {16466, 41429, "Fine"},
    {16471, 41433, "Coda"},             {16472, 41437, "To Coda"},
};
constexpr TPaletteCell kBarlinesAndRepeats[] = {
    Button(16456, 41441, "Barline"),
    Button(16457, 41449, "Double Barline"),
    Button(16459, 41373, "Left Repeat"),
    Button(16460, 41377, "Right Repeat"),
    Button(16461, 41381, "Double Repeat"),
    Button(16458, 41385, "Ending Barline"),
    Button(16468, 41389, "Start of alternative repetition"),
    Button(16469, 41393, "End of alternative repetition"),
    Button(16473, 41397, "Repeat last measure"),
    Flyout(16379, 16467, kJumps),
};

// Notes & Rests
constexpr TPaletteTool kNotes[] = {
    {16400, 41000, "Note 2/1"},  {16401, 41004, "Note 1/1"},  {16402, 41008, "Note 1/2"},
    {16403, 41012, "Note 1/4"},  {16404, 41016, "Note 1/8"},  {16405, 41020, "Note 1/16"},
    {16406, 41024, "Note 1/32"}, {16407, 41028, "Note 1/64"}, {16408, 41032, "Note 1/128"},
};
constexpr TPaletteTool kRests[] = {
    {16431, 41189, "Multiple-measure Rest"},
    {16422, 41193, "Rest 2/1"},  {16423, 41197, "Rest 1/1"},  {16424, 41201, "Rest 1/2"},
    {16425, 41205, "Rest 1/4"},  {16426, 41209, "Rest 1/8"},  {16427, 41213, "Rest 1/16"},
    {16428, 41217, "Rest 1/32"}, {16429, 41221, "Rest 1/64"}, {16430, 41225, "Rest 1/128"},
};
constexpr TPaletteTool kTuplets[] = {
    {16498, 41161, "Duplet"},     {16499, 41165, "Triplet"},   {16500, 41169, "Quadruplet"},
    {16501, 41173, "Quintuplet"}, {16502, 41177, "Sextuplet"}, {16561, 41181, "Septuplet"},
    {16503, 41185, "Custom Rhythmic Group"},
};
constexpr TPaletteTool kBeams[] = {
    {16410, 41044, "Right Beam"}, {16412, 41040, "Left Beam"}, {16411, 41048, "Middle Beam"}};
constexpr TPaletteTool kDots[] = {{16432, 41056, "Dot"}, {16433, 41060, "Double Dot"}};
constexpr TPaletteTool kTies[] = {{16414, 41064, "Tie"}, {16415, 41068, "Multiple Tie"}};
// Named constants because two palettes use these three tools: in the accidentals flyout here and
// as plain buttons under "Articulations". Sharing them keeps command, picture and tip equal in
// both places.
constexpr TPaletteTool kSharp{16416, 41072, "Sharp"};
constexpr TPaletteTool kFlat{16418, 41080, "Flat"};
constexpr TPaletteTool kNatural{16420, 41088, "Natural"};
constexpr TPaletteTool kAccidentals[] = {
    kSharp, {16417, 41076, "Double Sharp"}, kFlat, {16419, 41084, "Double Flat"}, kNatural};
constexpr TPaletteCell kNotesAndRests[] = {
    Flyout(16378, 16403, kNotes),
    Button(16409, 41036, "Cluster"),
    Flyout(16377, 16425, kRests),
    Flyout(16376, 16499, kTuplets),
    Flyout(16375, 16410, kBeams),
    Button(16413, 41052, "Grace Note"),
    Flyout(16374, 16432, kDots),
    Flyout(16373, 16415, kTies),
    Flyout(16372, 16416, kAccidentals),
    Button(16421, 41092, "Parenthesis"),
};

// Articulations
constexpr TPaletteTool kMordents[] = {{16441, 41129, "Mordent"}, {16442, 41133, "Inverted Mordent"}};
constexpr TPaletteTool kTremolos[] = {
    {16443, 41137, "Tremolo"}, {16444, 41141, "Tremolo"}, {16445, 41145, "Tremolo"}, {16446, 41149, "Tremolo"},
    {16564, 41728, "Tremolo"}, {16565, 41732, "Tremolo"}, {16566, 41736, "Tremolo"}, {16567, 41740, "Tremolo"},
};
constexpr TPaletteCell kArticulations[] = {
    Button(16436, 41097, "Legato"),
    Button(16563, 41724, "Expression"),
    Button(16548, 41101, "Turn"),
    Button(16439, 41105, "Fermata"),
    Button(16434, 41109, "Staccato"),
    Button(16435, 41113, "Tenuto"),
    Button(16437, 41117, "Accent"),
    Button(16438, 41121, "Soft Accent"),
    Button(16440, 41125, "Trill"),
    // The accidentals of trills: the same tools and pictures as in "Notes & Rests".
    Button(kSharp),
    Button(kFlat),
    Button(kNatural),
    Flyout(16371, 16441, kMordents),
    Flyout(16370, 16443, kTremolos),
    Button(16556, 41153, "Arpeggio"),
    Button(16557, 41157, "Glissando"),
};

// Tempo
constexpr TPaletteTool kTempoWords[] = {
    {16518, 41453, "Lento"},   {16519, 41457, "Largo"},    {16520, 41461, "Adagio"},
    {16521, 41465, "Andante"}, {16522, 41469, "Moderato"}, {16523, 41473, "Allegro"},
    {16524, 41477, "Presto"},  {16525, 41481, "Prestissimo"}, {16562, 41693, "a tempo"},
};
constexpr TPaletteTool kTempoLines[] = {
    {16527, 41489, "Accelerando"}, {16552, 41493, "decel."}, {16526, 41485, "Ritenuto"}};
constexpr TPaletteCell kTempo[] = {
    Button(16528, 41497, "Metronome Mark"),
    Flyout(16369, 16522, kTempoWords),
    Flyout(16368, 16527, kTempoLines),
};

// Dynamics
constexpr TPaletteTool kDynamicSymbols[] = {
    {16555, 41549, "ffff"},       {16515, 41545, "fff"},        {16514, 41541, "Fortissimo"},
    {16513, 41537, "Forte"},      {16512, 41533, "Mezzoforte"}, {16558, 41529, "Fortepiano"},
    {16511, 41525, "Mezzopiano"}, {16510, 41521, "Piano"},      {16509, 41517, "Pianissimo"},
    {16508, 41513, "ppp"},        {16554, 41509, "pppp"},
};
constexpr TPaletteCell kDynamics[] = {
    Button(16504, 41561, "Crescendo"),
    Button(16505, 41565, "Decrescendo"),
    Button(16506, 41501, "Crescendo"),
    Button(16507, 41505, "Decrescendo"),
    Flyout(16367, 16513, kDynamicSymbols),
    Button(16516, 41553, "Sforzato"),
    Button(16517, 41557, "Sforzando"),
};

// Text and Tools
constexpr TPaletteTool kRehearsalMarks[] = {
    {16536, RehearsalBitmap(16536, false), "Rehearsal mark"}, {16537, RehearsalBitmap(16537, false), "Rehearsal mark"},
    {16538, RehearsalBitmap(16538, false), "Rehearsal mark"}, {16539, RehearsalBitmap(16539, false), "Rehearsal mark"},
    {16540, RehearsalBitmap(16540, false), "Rehearsal mark"}, {16541, RehearsalBitmap(16541, false), "Rehearsal mark"},
    {16542, RehearsalBitmap(16542, false), "Rehearsal mark"}, {16543, RehearsalBitmap(16543, false), "Rehearsal mark"},
    {16544, RehearsalBitmap(16544, false), "Rehearsal mark"}, {16545, RehearsalBitmap(16545, false), "Rehearsal mark"},
};
// Pictures 41577 to 41656 are taken by the ten rehearsal marks at eight ids each, which is why the
// pedal that follows them starts at 41657.
constexpr TPaletteCell kTextAndTools[] = {
    Button(kEmptyCell),
    Button(32957, 41673, "Nudge mode"),
    Flyout(16366, 16536, kRehearsalMarks),
    Button(16551, 41681, "Breath"),
    Button(16534, 41657, "Pedal"),
    Button(16535, 41689, "Pedal"),
    Button(16532, 41685, "Pedal"),
    Button(16533, 41677, "Pedal"),
    Button(16549, 41661, "Down Bow"),
    Button(16550, 41665, "Up Bow"),
};

// Each row gives id, ordinary size, tall size, number of tall cells, columns and cells. In the
// first row two cells are 23 × 36 and the rest 23 × 23; where the tall count is 0 the tall size is
// not used. The row order also decides which palette the picture search meets first when two share
// a picture.
constexpr TPaletteLayout kLayouts[] = {
    {16386, QSize(23, 23), QSize(23, 36), 2, 2, kClefsAndSignatures},
    {16385, QSize(23, 36), QSize(23, 36), 0, 2, kBarlinesAndRepeats},
    {16384, QSize(23, 23), QSize(23, 23), 0, 2, kNotesAndRests},
    {16387, QSize(23, 23), QSize(23, 23), 0, 2, kArticulations},
    {16389, QSize(69, 21), QSize(69, 21), 0, 1, kTempo},
    {16388, QSize(47, 21), QSize(47, 21), 0, 1, kDynamics},
    {16390, QSize(23, 23), QSize(23, 23), 0, 2, kTextAndTools},
};

// Gives the first match, or null when the command is not in the list. The result points into the
// table and is not the caller's to free.
const TPaletteTool* FindTool(std::span<const TPaletteTool> tools, int command)
{
    for (const TPaletteTool& tool : tools)
        if (tool.command == command)
            return &tool;
    return nullptr;
}

CPVToolBoxBtn* AddTool(CPVToolBox& box, const TPaletteTool& tool)
{
    // The box takes the pictures as normal, under the pointer, disabled, pressed, while the ids
    // run normal, pressed, disabled, under the pointer. For "Treble Clef" with base 41229 the call
    // passes 41229, 41232, 41231, 41230.
    CPVToolBoxBtn* button = box.AddButton(tool.command, tool.bitmap, tool.bitmap + 3, tool.bitmap + 2, tool.bitmap + 1);
    // An empty cell has no name and so gets no tip.
    if (tool.name)
        button->setToolTip(QString::fromUtf8(tool.name));
    return button;
}

}  // namespace

std::span<const TPaletteLayout> PaletteLayouts()
{
    return kLayouts;
}

const TPaletteLayout* FindPaletteLayout(int paletteId)
{
    for (const TPaletteLayout& layout : kLayouts)
        if (layout.paletteId == paletteId)
            return &layout;
    return nullptr;
}

// Expects a base id: the ids of the pressed, disabled and pointer pictures do not match here, so a
// caller that has one must first subtract its state. The size is written only when a tool is
// found.
const TPaletteTool* FindPaletteToolByBitmap(int bitmap, QSize* size)
{
    for (const TPaletteLayout& layout : kLayouts) {
        int index = 0;
        for (const TPaletteCell& cell : layout.cells) {
            // Tools inside a flyout are given the size of the cell that opens it. In the clefs
            // palette the treble clef, in cell 0, therefore gets 23 × 36, and a key signature, in
            // cell 3, gets 23 × 23.
            const QSize cellSize = index++ < layout.tallCount ? layout.tallSize : layout.buttonSize;
            const TPaletteTool* found = nullptr;
            // A flyout cell is left out because its own tool is a blank with picture 0, which
            // would otherwise answer a search for 0.
            if (cell.flyoutId == 0 && cell.tool.bitmap == bitmap)
                found = &cell.tool;
            for (const TPaletteTool& tool : cell.flyout)
                if (!found && tool.bitmap == bitmap)
                    found = &tool;
            // The alternate pictures of a rehearsal mark belong to its tool as well.
            for (const TPaletteTool& tool : cell.flyout)
                if (!found && tool.command >= kFirstRehearsalTool && tool.command <= kLastRehearsalTool &&
                    RehearsalBitmap(tool.command, true) == bitmap)
                    found = &tool;
            if (found) {
                if (size)
                    *size = cellSize;
                // The first match ends the search. The sharp, found through "Notes & Rests", is
                // also in "Articulations"; both use 23 × 23, so the size is right for either. A
                // picture shared by palettes with different sizes would get the size of the
                // earlier one.
                return found;
            }
        }
    }
    return nullptr;
}

void FillPalette(CPVToolBox& palette, const TPaletteLayout& layout, QWidget* frame)
{
    int index = 0;
    for (const TPaletteCell& cell : layout.cells) {
        // The size is set before the button is added, so it must be chosen anew for each cell.
        palette.SetButtonSize(index++ < layout.tallCount ? layout.tallSize : layout.buttonSize);
        if (cell.flyoutId == 0) {
            AddTool(palette, cell.tool);
            continue;
        }
        const TPaletteTool* face = FindTool(cell.flyout, cell.faceCommand);
        // The first tool stands in when the face command is not among the flyout's tools, so a
        // flyout must list at least one tool.
        CPVToolBoxBtn* owner = AddTool(palette, face ? *face : cell.flyout.front());
        const std::string caption = platform::LoadString(static_cast<unsigned>(cell.flyoutId));
        CPVToolBox* flyout = owner->CreateFlyout(frame, QString::fromStdString(caption));
        // Flyout ids run from 16366 to 16383, just below the palettes' own range, so a flyout box
        // is not taken for a palette by its id.
        flyout->setProperty("ctrlId", cell.flyoutId);
        // With a count of 0 the new box keeps the arrangement it was created with.
        if (cell.flyoutColumns > 0)
            flyout->SetColumns(cell.flyoutColumns);
        // The tool already shown as the owner's face is added here as well, so the flyout offers
        // the complete group.
        for (const TPaletteTool& tool : cell.flyout)
            AddTool(*flyout, tool);
        flyout->LayoutGrid();
    }
    // Puts the box back to its ordinary size, whichever size the last cell used, before the grid
    // is laid out.
    palette.SetButtonSize(layout.buttonSize);
    palette.SetColumns(layout.columns);
    palette.LayoutGrid();
}
