// The connector configuration unions written as serde records, the way the derive-based reader
// our messages follow would declare them. Reads the shared case table and prints, for each row,
// "read" or the message the argument is refused with, as one JSON array of texts.
use serde_derive::Deserialize;
use serde_json::Value;

#[allow(dead_code)]
#[derive(Deserialize)]
#[serde(tag = "method", rename_all = "snake_case")]
pub enum EntraAuth {
    AzureCli,
    AzurePowershell,
    AzureDeveloperCli,
    ManagedIdentity {
        #[serde(default)]
        client_id: String,
    },
    Browser {
        #[serde(default)]
        tenant: String,
        client_id: String,
    },
    DeviceCode {
        #[serde(default)]
        tenant: String,
        client_id: String,
    },
    ServicePrincipalSecret {
        tenant: String,
        client_id: String,
        secret: String,
    },
    ServicePrincipalCertificate {
        tenant: String,
        client_id: String,
        cert_path: String,
        #[serde(default)]
        key_password: String,
    },
    Token {
        token: String,
    },
}

impl Default for EntraAuth {
    fn default() -> Self {
        EntraAuth::AzureCli
    }
}

#[allow(dead_code)]
#[derive(Deserialize)]
#[serde(tag = "method", rename_all = "snake_case")]
enum SqlAuth {
    Windows,
    SqlLogin { user: String, password: String },
    AzureCli,
    ConnectionString { value: String },
    Entra { auth: EntraAuth },
}

// A SQL Server connection: a plain record around the sign-in.
#[allow(dead_code)]
#[derive(Deserialize)]
struct Connection {
    server: String,
    auth: SqlAuth,
    #[serde(default)]
    trust_server_certificate: bool,
}

#[allow(dead_code)]
#[derive(Deserialize)]
#[serde(tag = "method", rename_all = "snake_case")]
enum Auth {
    Git,
    Token { token: String },
    AzureCli,
    GithubCli,
}

#[allow(dead_code)]
#[derive(Deserialize)]
#[serde(tag = "method", rename_all = "snake_case")]
enum Credentials {
    Profile { name: String },
    Token { host: String, token: String },
    AzureCli { host: String },
    DatabricksCli { host: String, profile: Option<String> },
}

mod schedulers {
    use super::EntraAuth;
    use serde_derive::Deserialize;

    #[allow(dead_code)]
    #[derive(Deserialize)]
    #[serde(tag = "tool", rename_all = "snake_case")]
    pub enum Source {
        Airflow {
            url: String,
            #[serde(default)]
            user: String,
            #[serde(default)]
            secret: String,
        },
        File {
            path: String,
            #[serde(default)]
            default_ns: String,
            #[serde(default)]
            tz: String,
        },
        Fivetran {
            key: String,
            secret: String,
        },
        Airbyte {
            #[serde(default)]
            url: String,
            #[serde(default)]
            token: String,
            #[serde(default)]
            client_id: String,
            #[serde(default)]
            client_secret: String,
        },
        Prefect {
            url: String,
            #[serde(default)]
            key: String,
        },
        Dagster {
            url: String,
            #[serde(default)]
            token: String,
        },
        Fabric {
            #[serde(default)]
            auth: EntraAuth,
        },
        Aws {
            region: String,
            #[serde(default)]
            profile: String,
        },
        Gcp {
            project: String,
            location: String,
        },
    }
}

mod sources {
    use super::EntraAuth;
    use serde_derive::Deserialize;

    #[allow(dead_code)]
    #[derive(Deserialize)]
    pub struct PgConn {
        host: String,
        #[serde(default)]
        port: Option<u16>,
        database: String,
        user: String,
        #[serde(default)]
        password: String,
        #[serde(default)]
        redshift: bool,
        #[serde(default)]
        tls: String,
        #[serde(default)]
        trust: bool,
    }

    #[allow(dead_code)]
    #[derive(Deserialize)]
    #[serde(tag = "tool", rename_all = "snake_case")]
    pub enum Source {
        Purview {
            account: String,
            #[serde(default)]
            auth: EntraAuth,
            #[serde(default)]
            max: Option<u64>,
        },
        AtlasFile {
            path: String,
        },
        Collibra {
            url: String,
            #[serde(default)]
            user: String,
            #[serde(default)]
            secret: String,
            #[serde(default)]
            community: String,
            #[serde(default)]
            max: Option<u64>,
        },
        Alation {
            url: String,
            token: String,
            #[serde(default)]
            max: Option<u64>,
        },
        Fabric {
            #[serde(default)]
            auth: EntraAuth,
            #[serde(default)]
            workspaces: String,
        },
        // The connection's keys stand beside "tool".
        Postgres {
            #[serde(flatten)]
            conn: PgConn,
        },
        Bigquery {
            project: String,
            region: String,
            #[serde(default)]
            days: Option<u32>,
        },
        Pasted {
            product: String,
            #[serde(default)]
            host: String,
            #[serde(default)]
            database: String,
            text: String,
        },
        Tableau {
            url: String,
            #[serde(default)]
            site: String,
            token_name: String,
            token: String,
        },
        Looker {
            url: String,
            client_id: String,
            client_secret: String,
        },
        Qlik {
            url: String,
            key: String,
        },
        Terraform {
            path: String,
        },
        Bicep {
            path: String,
        },
        Aws {
            #[serde(default)]
            region: String,
            #[serde(default)]
            profile: String,
            #[serde(default)]
            path: String,
        },
        Gcp {
            #[serde(default)]
            project: String,
            #[serde(default)]
            path: String,
        },
        SchemaRegistry {
            url: String,
            #[serde(default)]
            key: String,
            #[serde(default)]
            secret: String,
            #[serde(default)]
            cluster: String,
        },
        EventHubs {
            #[serde(default)]
            auth: EntraAuth,
            subscription: String,
        },
        Jira {
            url: String,
            #[serde(default)]
            user: String,
            token: String,
            #[serde(default)]
            jql: String,
        },
        Confluence {
            url: String,
            #[serde(default)]
            user: String,
            token: String,
            #[serde(default)]
            space: String,
        },
        ServiceNow {
            url: String,
            #[serde(default)]
            user: String,
            secret: String,
            #[serde(default)]
            classes: String,
        },
        AzureDevops {
            org: String,
            #[serde(default)]
            projects: String,
            #[serde(default)]
            vaults: String,
            #[serde(default)]
            pat: String,
            #[serde(default)]
            auth: EntraAuth,
        },
    }
}

fn read_as<T: serde::de::DeserializeOwned>(value: Value) -> Result<(), String> {
    serde_json::from_value::<T>(value).map(|_| ()).map_err(|e| e.to_string())
}

fn outcome(row: &Value) -> String {
    let text = row["request"].as_str().expect("request text");
    let key = row["key"].as_str().expect("key");
    let command = row["command"].as_str().expect("command");
    // Parsed as the command's arguments are: objects keep a repeated key's last value.
    let mut request: Value = serde_json::from_str(text).expect("request parses");
    let argument = match request.get_mut(key) {
        Some(value) => value.take(),
        None => return format!("invalid args `{}` for command `{}`: command {} missing required key {}", key, command, command, key),
    };
    let read = match row["record"].as_str().expect("record") {
        "schedulers::Source" => read_as::<schedulers::Source>(argument),
        "sources::Source" => read_as::<sources::Source>(argument),
        "EntraAuth" => read_as::<EntraAuth>(argument),
        "SqlAuth" => read_as::<SqlAuth>(argument),
        "sqlserver::Connection" => read_as::<Connection>(argument),
        "Auth" => read_as::<Auth>(argument),
        "Credentials" => read_as::<Credentials>(argument),
        other => panic!("no record {}", other),
    };
    match read {
        Ok(()) => "read".to_string(),
        Err(message) => format!("invalid args `{}` for command `{}`: {}", key, command, message),
    }
}

fn main() {
    let path = std::env::args().nth(1).expect("the case table's path");
    let table: Value = serde_json::from_str(&std::fs::read_to_string(&path).expect("the case table")).expect("JSON");
    let outcomes: Vec<String> = table["rows"].as_array().expect("rows").iter().map(outcome).collect();
    println!("{}", serde_json::to_string(&outcomes).unwrap());
}
