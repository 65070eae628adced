#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <QRectF>

// What the program reads of a SMuFL font's metadata ("metadata.json"): the box of every glyph ("glyphBBoxes": its
// south-west and north-east corners, in staff spaces with y upward) and its advance width ("glyphAdvanceWidths").
struct TFontMetadata {
    // A glyph whose box lacks a corner of two numbers has the empty box, as has a glyph without a box.
    std::unordered_map<std::string, QRectF> boxes;
    std::unordered_map<std::string, double> advances;

    QRectF BoxOf(const std::string& name) const;
    double AdvanceOf(const std::string& name) const;
};

// Reads the boxes and advance widths out of the metadata text, passing over the rest of it (anchors, alternates,
// sets: most of the file) without building it. False when the text is not one well-formed JSON object.
bool ReadFontMetadata(std::string_view json, TFontMetadata& metadata);
