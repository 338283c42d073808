#pragma once
// The description of one layout frame as the layout document gives it, and its sub-frames.
// The layout builds its frame panels from this tree; the tree itself holds no widgets. It is
// cached in the account's layouts file.

#include <QString>
#include <memory>
#include <vector>

class ValueWriter;
class ValueReader;

// The fields of one frame, shared by the description and the frame panel built from it.
struct FrameFields
{
    QString frameAlign = QStringLiteral("d");
    QString frameType = QStringLiteral("p");
    QString framePt = QStringLiteral("r");
    int framePv = 0;
    int framePm = 0;
    int frameId = -1;
    int frameTarget = -1;
    int framePage = -1;
    int baseFrameId = 0;
};

class FrameInfo : public FrameFields
{
public:
    FrameInfo() = default;
    FrameInfo(const FrameInfo &) = delete;
    FrameInfo &operator=(const FrameInfo &) = delete;

    std::vector<std::unique_ptr<FrameInfo>> children;

    // Depth-first, this frame first; -2 stands for this frame's baseFrameId.
    const FrameInfo *getFrameById(int id) const;
    qsizetype treeSize() const;

    // "layouts." + account + ".xcf" in the data folder.
    static QString layoutsFileName(int account);
    void saveToWriter(ValueWriter &w) const;
    bool loadFromReader(ValueReader &r);
    bool saveToFile(const QString &fn) const;
    // A missing file leaves the frame as it is and answers true; a damaged one answers false
    // with the reason and leaves the frame as it was.
    bool loadFromFile(const QString &fn, QString *error = nullptr);

private:
    bool readRecord(ValueReader &r, int depth, qsizetype &count);
};
