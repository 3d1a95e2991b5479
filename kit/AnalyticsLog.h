// The analytics service's stand-in: every event is one JSON line
// {"channel":..,"name":..,"params":{..},"time":..} and engagements are
// answered from a file. FileAnalyticsLog appends to analytics.jsonl in the
// user folder and answers from engagements.json there (an object from
// decision point to answer); RecordingAnalyticsLog keeps the lines and
// answers in memory. Engine thread only.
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

    // One line as written (no newline): strings escaped for JSON.
    static std::string line(const std::string& channel, const std::string& name, const std::string& params,
                            const std::string& time);
    static std::string jsonQuote(const std::string& text);

protected:
    virtual void write(const std::string& line) = 0;
};

class FileAnalyticsLog : public AnalyticsLog {
public:
    explicit FileAnalyticsLog(std::string folder) : _folder(std::move(folder)) {}
    std::string path() const { return _folder + "/analytics.jsonl"; }
    std::string engagementAnswer(const std::string& decisionPoint) override;

protected:
    void write(const std::string& line) override;

private:
    std::string _folder;
};

class RecordingAnalyticsLog : public AnalyticsLog {
public:
    std::vector<std::string> lines;
    std::map<std::string, std::string> answers;  // decision point -> answer JSON
    std::string engagementAnswer(const std::string& decisionPoint) override;

protected:
    void write(const std::string& text) override { lines.push_back(text); }
};

}  // namespace kit
