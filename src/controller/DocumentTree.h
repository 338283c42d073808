#pragma once
// A small element tree read from one device document. The management documents (scenes,
// commands, schedules, simulation, alert log) are handled element by element with a look at
// the element's direct children, so the tree keeps only element names, their own text and
// their child elements. Reading is iterative and nesting is capped, so a hostile document
// can neither exhaust the stack nor make the reader allocate more than its own size allows.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DocumentElement
{
public:
    QString name;
    // The character data directly inside this element (entities resolved, CDATA included);
    // the text of child elements is not part of it.
    QString text;
    std::vector<std::unique_ptr<DocumentElement>> children;

    // The first direct child with this exact name, or nullptr.
    const DocumentElement *child(QStringView childName) const;
};

// Deepest element nesting accepted. The device's documents nest a handful of levels; the
// command tree a few more.
inline constexpr int kMaxDocumentDepth = 128;

// Reads a whole document. Returns nullptr and sets error when the text is not well-formed
// XML, has no root element, or nests deeper than kMaxDocumentDepth.
std::unique_ptr<DocumentElement> readDocumentTree(const QString &xml, QString *error);

// Visits every element depth-first in document order: enter before the children, leave
// after them. Iterative; returns false as soon as a callback returns false.
bool walkDocumentTree(const DocumentElement &root,
                      const std::function<bool(const DocumentElement &)> &enter,
                      const std::function<bool(const DocumentElement &)> &leave = {});
