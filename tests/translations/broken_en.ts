<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="sv">
<context>
    <name>Cli</name>
    <message>
        <source>Nedladdningsmappen finns inte: %1</source>
        <translation>The download folder does not exist</translation>
    </message>
    <message>
        <source>En ny text som ingen har översatt</source>
        <translation></translation>
    </message>
</context>
</TS>
