// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start/pot_template.h"
#include "shipped_templates.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tarvelin;
using namespace tarvelin::testing;

TEST(PotTemplate, TemplatesMatchWhatTheProgramOffers) {
    // Line by line, so that a difference shows where it is.
    const QStringList offered = ProgramPot().split('\n');
    const QStringList inTemplate = Read(Languages / "tarvelin.pot").split('\n');
    for (qsizetype i = 0; i < std::max(offered.size(), inTemplate.size()); ++i) {
        if (offered.value(i) != inTemplate.value(i)) {
            ADD_FAILURE() << "line " << i + 1 << ": the program offers \""
                          << offered.value(i).toStdString() << "\", the template holds \""
                          << inTemplate.value(i).toStdString() << "\"; run tarvelin_pot languages";
            break;
        }
    }
    // What the toolkit's dialogs ask for varies a little with the desktop they run on; each of
    // those texts must be in the template.
    const auto shipped = TemplateEntries(Read(Languages / "lclstrconsts.pot"));
    for (const auto& entry : TemplateEntries(ToolkitPot())) {
        EXPECT_NE(std::find(shipped.begin(), shipped.end(), entry), shipped.end()) << entry.first;
    }
}
