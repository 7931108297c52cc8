<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>frmKivrelWiz</name>
    <message>
        <source>Corvane Kivrel</source>
        <translation>Corvane Kivrel</translation>
    </message>
    <message>
        <source>Welcome to the Kivrel Wizard</source>
        <translation>Kivrel ウィザードへようこそ</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>&lt; Back</source>
        <translation>&lt; 戻る</translation>
    </message>
    <message>
        <source>Next &gt;</source>
        <translation>次へ &gt;</translation>
    </message>
</context>
</TS>
