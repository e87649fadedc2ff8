#include "music/ChordShapes.h"

#include "music/ChordNames.h"

namespace {

using Labels = ChordShapes::Labels;

// The row's numeral as this version and the earlier ones wrote it for a shape with fixed labels.
std::string fixedLabel(const ChordShapes::Shape& shape, unsigned int row, bool lowerCase)
{
    std::string label = ChordNames::numeral(
        row % 7 + 1, lowerCase ? ChordNames::Quality::MINOR : ChordNames::Quality::MAJOR);
    if (shape.suffix)
        label += shape.suffix;
    return label;
}

} // namespace

const std::vector<ChordShapes::Shape>& ChordShapes::library()
{
    static const std::vector<Shape> shapes = {
        { "Note", { 1 }, Labels::LOWER, nullptr },
        { "Thirds", { 1, 3 }, Labels::LOWER, "3" },
        { "Power", { 1, 5 }, Labels::LOWER, "5" },
        { "Octave", { 1, 8 }, Labels::LOWER, "8" },
        { "Triad", { 1, 3, 5 }, Labels::QUALITY, nullptr },
        { "Seventh", { 1, 3, 5, 7 }, Labels::QUALITY, " 7" },
        { "Fourth", { 1, 4, 5 }, Labels::UPPER, " 4" },
    };
    return shapes;
}

std::vector<int> ChordShapes::degrees(const Shape& shape, unsigned int row)
{
    std::vector<int> values;
    for (int value : shape.base)
        values.push_back(value + static_cast<int>(row < ROWS - 1 ? row : 0));
    return values;
}

std::string ChordShapes::label(const Shape& shape, unsigned int row, const std::vector<int>& notes)
{
    const ChordNames::Quality quality = ChordNames::quality(notes);
    // A chord of no known quality keeps the upper-case numeral these rows had before.
    if (shape.labels != Labels::QUALITY || quality == ChordNames::Quality::OTHER)
        return fixedLabel(shape, row, shape.labels == Labels::LOWER);
    return ChordNames::numeral(row % 7 + 1, quality);
}

bool ChordShapes::givenLabel(const Shape& shape, unsigned int row, const std::string& label)
{
    // Before labels told the quality, every row had its fixed label (upper case for these).
    if (label == fixedLabel(shape, row, shape.labels == Labels::LOWER))
        return true;
    if (shape.labels != Labels::QUALITY)
        return false;
    // A mode's label for the row: a triad's quality for a triad, a seventh's for a seventh.
    for (ChordNames::Quality quality : ChordNames::qualities())
        if (ChordNames::size(quality) == shape.base.size()
            && label == ChordNames::numeral(row % 7 + 1, quality))
            return true;
    return false;
}

std::string ChordShapes::shown(
    const std::vector<int>& degrees, const std::string& stored, const std::vector<int>& notes)
{
    for (const Shape& shape : library())
        for (unsigned int row = 0; row < ROWS; ++row)
            if (ChordShapes::degrees(shape, row) == degrees && givenLabel(shape, row, stored))
                return label(shape, row, notes);
    return stored;
}
