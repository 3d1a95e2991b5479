// The analytics service's stand-in: every event is one JSON line
// {"channel":..,"name":..,"params":{..},"time":..} and engagements are
// answered from a file. FileAnalyticsLog appends to analytics.jsonl in the
// user folder, each line whole or not at all, and answers from
// engagements.json there (an object from decision point to answer), whose
// image messages' pictures are files beside it;
// RecordingAnalyticsLog keeps the lines and answers in memory. Text that is
// not valid UTF-8 (it may come from outside: push payloads, answers) has each
// bad sequence replaced by U+FFFD, so every line is valid JSON. Engine thread
// only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kit {

class AnalyticsLog {
public:
    virtual ~AnalyticsLog() = default;
    // params is the text of a JSON object ("" or bad JSON is written as {}).
    // Returns the line written.
    std::string append(const std::string& channel, const std::string& name, const std::string& params,
                       const std::string& time);
    // The answer's JSON text for a decision point; "" when there is none.
    virtual std::string engagementAnswer(const std::string& decisionPoint) = 0;
    // Where the answers' pictures are fetched from; "" when nowhere.
    virtual std::string answerFolder() const = 0;

    // One line as written (no newline): strings escaped for JSON.
    static std::string line(const std::string& channel, const std::string& name, const std::string& params,
                            const std::string& time);
    static std::string jsonQuote(const std::string& text);
    // The text with every sequence that is not valid UTF-8 replaced by U+FFFD.
    static std::string repairUtf8(const std::string& text);

protected:
    virtual void write(const std::string& line) = 0;
};

class FileAnalyticsLog : public AnalyticsLog {
public:
    explicit FileAnalyticsLog(std::string folder) : _folder(std::move(folder)) {}
    std::string path() const { return _folder + "/analytics.jsonl"; }
    std::string engagementAnswer(const std::string& decisionPoint) override;
    std::string answerFolder() const override { return _folder; }

protected:
    // A line that cannot be written whole (full disk, no permission) is
    // dropped, and a part of it that did reach the file is cut off again.
    // The first failure is logged; further ones are not until a line has
    // gone through again. A last line the file holds without its line break
    // (written by something else) gets one before the new line.
    void write(const std::string& line) override;

private:
    // False when the line is not in the file; `error` tells why.
    bool appendWhole(const std::string& line, int* error);

    std::string _folder;
    bool _failing = false;
};

class RecordingAnalyticsLog : public AnalyticsLog {
public:
    std::vector<std::string> lines;
    std::map<std::string, std::string> answers;  // decision point -> answer JSON
    std::string folder;                          // the answers' pictures
    std::string engagementAnswer(const std::string& decisionPoint) override;
    std::string answerFolder() const override { return folder; }

protected:
    void write(const std::string& text) override { lines.push_back(text); }
};

}  // namespace kit
