<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TStpHandler</name>
    <message>
        <source>Unknown error code: (%1)</source>
        <translation>不明なエラーコードです: (%1)</translation>
    </message>
</context>
<context>
    <name>TStpInstRpmHandler</name>
    <message>
        <source>Could not locate rpm executable (%1).</source>
        <translation>rpm の実行ファイルが見つかりません (%1)。</translation>
    </message>
    <message>
        <source>Could not launch rpm executable (%1).</source>
        <translation>rpm の実行ファイルを起動できません (%1)。</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>セットアップ</translation>
    </message>
    <message>
        <source>In order to install this package, you need to have super user previlege.</source>
        <translation>このパッケージをインストールするには、スーパーユーザーの権限が必要です。</translation>
    </message>
</context>
<context>
    <name>TStpAgreementPage</name>
    <message>
        <source>License Agreement</source>
        <translation>使用許諾契約</translation>
    </message>
    <message>
        <source>Country or Region: </source>
        <translation>国または地域: </translation>
    </message>
    <message>
        <source>A condition of SETUP requires You scroll through the Corvane Software License Agreement (&quot;Agreement&quot;), and then select &quot;I ACCEPT&quot; to confirm your acceptance of, and agreement to be legally bound by, all terms of the Agreement.</source>
        <translation>セットアップを続行するには、Corvane ソフトウェア使用許諾契約 (以下「本契約」) を最後までスクロールしてお読みになり、「同意する」を選択して、本契約のすべての条項を承諾し、これに法的に拘束されることに同意してください。</translation>
    </message>
    <message>
        <source>In order to continue, setup requires that you indicate your agreement to the following terms and conditions</source>
        <translation>続行するには、次の条件に同意していただく必要があります</translation>
    </message>
    <message>
        <source>I accept the terms and conditions.</source>
        <translation>条件に同意します。</translation>
    </message>
    <message>
        <source>I reject the terms and conditions.</source>
        <translation>条件に同意しません。</translation>
    </message>
</context>
<context>
    <name>TStpComponentPage</name>
    <message>
        <source>Please choose components for {product} {version} {variant}</source>
        <translation>{product} {version} {variant} のコンポーネントを選択してください</translation>
    </message>
    <message>
        <source>Please choose which components you would like Setup to install</source>
        <translation>セットアップでインストールするコンポーネントを選択してください</translation>
    </message>
    <message>
        <source>Choose components from the list above.</source>
        <translation>上の一覧からコンポーネントを選択してください。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>TStpRequirementsPage</name>
    <message>
        <source>System Requirements for {product} {version} {variant}</source>
        <translation>{product} {version} {variant} のシステム要件</translation>
    </message>
    <message>
        <source>%1 bytes free</source>
        <translation>空き %1 バイト</translation>
    </message>
    <message>
        <source>%1 kilobytes free</source>
        <translation>空き %1 キロバイト</translation>
    </message>
    <message>
        <source>%1 megabytes free</source>
        <translation>空き %1 メガバイト</translation>
    </message>
    <message>
        <source>%1 gigabytes free</source>
        <translation>空き %1 ギガバイト</translation>
    </message>
    <message>
        <source>%1 terabytes free</source>
        <translation>空き %1 テラバイト</translation>
    </message>
    <message>
        <source>%1 byte free</source>
        <translation>空き %1 バイト</translation>
    </message>
    <message>
        <source>%1 kilobyte free</source>
        <translation>空き %1 キロバイト</translation>
    </message>
    <message>
        <source>%1 megabyte free</source>
        <translation>空き %1 メガバイト</translation>
    </message>
    <message>
        <source>%1 gigabyte free</source>
        <translation>空き %1 ギガバイト</translation>
    </message>
    <message>
        <source>%1 terabyte free</source>
        <translation>空き %1 テラバイト</translation>
    </message>
    <message>
        <source>The system meets the requirements for installing {product} {version} {variant}.</source>
        <translation>このシステムは {product} {version} {variant} のインストール要件を満たしています。</translation>
    </message>
    <message>
        <source>{product} {version} {variant} cannot be installed at this time because the following resources on this computer are not sufficient:</source>
        <translation>このコンピューターの次のリソースが不足しているため、現在 {product} {version} {variant} をインストールできません:</translation>
    </message>
    <message>
        <source>{install_peak} of disk space are required for installation of the software and there are no volumes on this system  that have enough free space available. </source>
        <translation>ソフトウェアのインストールには {install_peak} のディスク領域が必要ですが、このシステムには十分な空き領域のあるボリュームがありません。</translation>
    </message>
    <message>
        <source>{system_peak} of disk space are required on the system volume ( {system_volume_path} ) </source>
        <translation>システム ボリューム ( {system_volume_path} ) に {system_peak} のディスク領域が必要です。</translation>
    </message>
    <message>
        <source>{temp_peak} of disk space are required on the temporary volume ( {temp_volume_path} ) </source>
        <translation>一時ボリューム ( {temp_volume_path} ) に {temp_peak} のディスク領域が必要です。</translation>
    </message>
    <message>
        <source>If you free space now, this page will be updated to show the results. Note that due to rounding errors and other factors the installation system may require more disk space than requested here. You can continue the installation without addressing these requirements but the installation may fail as a result.</source>
        <translation>今すぐ空き領域を増やすと、このページが更新されて結果が表示されます。端数の処理などの理由により、インストール システムがここに示した以上のディスク領域を必要とする場合があります。これらの要件に対処せずにインストールを続行することもできますが、その場合はインストールが失敗する可能性があります。</translation>
    </message>
    <message>
        <source>System &amp; Temporary (%1)</source>
        <translation>システムと一時 (%1)</translation>
    </message>
    <message>
        <source>System (%1)</source>
        <translation>システム (%1)</translation>
    </message>
    <message>
        <source>Temporary (%1)</source>
        <translation>一時 (%1)</translation>
    </message>
</context>
</TS>
