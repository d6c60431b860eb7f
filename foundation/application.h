// TApplication: the application object with its named string parameters and the string table.
#pragma once

#include <map>
#include <string>

class TStringTable;

class TApplication {
public:
    TStringTable* GetStringTable() const { return stringTable_; }

private:
    std::map<std::string, std::string> parameters_;
    TStringTable* stringTable_ = nullptr;
};

TApplication* GetApplication();
