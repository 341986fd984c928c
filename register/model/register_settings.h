#pragma once

// The preferences the register model reads. The preferences controller loads
// them from the user defaults at launch and writes them back when the user
// changes them; until then they hold the defaults of a first launch.
struct RegisterSettings {
    bool sortWithEntry = false;  // entry time breaks ties of the sort
    bool matchCase = false;      // the description list compares case-sensitively
    bool makeBackup = true;      // saving keeps the previous file as a "~" backup
    bool hideExtension = false;  // saved files get a hidden extension
    bool sortDateChange = true;  // a changed date moves its row to its sorted place
};

// The one set of settings of the process.
RegisterSettings& registerSettings();
