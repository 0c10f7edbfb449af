// SPDX-License-Identifier: GPL-3.0-or-later
#include "mode_runs.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tarvelin::bench {

TFigures RunMode(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.setReadChannel(QProcess::StandardOutput);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    process.waitForFinished(-1);
    std::cerr << process.readAllStandardError().toStdString();
    TFigures figures;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2) {
            figures[words[0].toStdString()] = words[1].toDouble();
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::cerr << arguments.join(' ').toStdString() << " failed\n";
        std::exit(1);
    }
    return figures;
}

void Row(const char* label, const std::string& value) {
    std::printf("  %-44s %s\n", label, value.c_str());
}

std::string Fixed(double value, int decimals, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, unit);
    return text;
}

std::string MiB(double kib) {
    return Fixed(kib / 1024, 1, " MiB");
}

std::string Bound(bool met) {
    return met ? "within its bound" : "MISSES its bound";
}

} // namespace tarvelin::bench
