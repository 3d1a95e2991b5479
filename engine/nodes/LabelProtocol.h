// The text interface every kind of label offers (Label, LabelAtlas): set and
// read its UTF-8 text. Engine thread only.
#pragma once

#include <string>

namespace mosaic {

class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& text) = 0;
    virtual const std::string& getString() const = 0;
};

}  // namespace mosaic
